#include "firmwareheader.h"
#include "testsupport.h"
#include "updateprotocol.h"

#include <QtTest>

// The update server's texts and the firmware file names, without sockets. The markers of its
// answers and the chunks with their acknowledgements are shown by the update client tests.
class TestNetProtocol : public QObject
{
    Q_OBJECT
private slots:
    void requests_data();
    void requests();
    void firmwareNames_data();
    void firmwareNames();
    void credentialsRemoved_data();
    void credentialsRemoved();
};

void TestNetProtocol::requests_data()
{
    QTest::addColumn<QByteArray>("actual");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("firmware check")
            << UpdateProtocol::firmwareCheckRequest("1.4.12", "101502123", "Zemo712")
            << QByteArray(R"({"type": "update","origin": "configurator","params": )"
                          R"({"fw": "1.4.12","imei": "101502123","dev": "Zemo712"}})");
    QTest::newRow("configurator check")
            << UpdateProtocol::softwareCheckRequest("0.3.3", "235959999")
            << QByteArray(R"({"type": "update","origin": "configurator","params": )"
                          R"({"sw": "0.3.3","imei": "235959999", "sn": "conf",)"
                          R"("attribute":"conf_zemo220"}})");
    QTest::newRow("configurator download")
            << UpdateProtocol::softwareDownloadRequest("0.3.3", "000000001")
            << QByteArray(R"({"type": "download","origin": "configurator", "params": )"
                          R"({"sw": "0.3.3","imei": "000000001", "sn": "conf",)"
                          R"("attribute":"conf_zemo220"}})");
}

void TestNetProtocol::requests()
{
    QFETCH(QByteArray, actual);
    QFETCH(QByteArray, expected);
    QCOMPARE(QString::fromUtf8(actual), QString::fromUtf8(expected));
}

void TestNetProtocol::firmwareNames_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("version");
    // Magic 55 AA, "VERSION\0", type (little-endian), major, minor, build.
    auto row = [](const char *name, const QByteArray &image, const char *file, const char *version) {
        QTest::newRow(name) << image << file << version;
    };
    const QByteArray head("\x55\xAA"
                          "VERSION\0",
                          10);
    row("type 712, 1.4.12", head + QByteArray("\xC8\x02\x01\x04\x0C", 5) + QByteArray(100, 'x'),
        "Zemo200v2_v1.4.12_update.bin", "1.4.12");
    row("type 200", head + QByteArray("\xC8\x00\x02\x00\xFF", 5), "Zemo200_v2.0.255_update.bin",
        "2.0.255");
    row("type 1", head + QByteArray("\x01\x00\x00\x01\x02", 5), "Zemo300_v0.1.2_update.bin",
        "0.1.2");
    row("type 450", head + QByteArray("\xC2\x01\x01\x01\x01", 5), "Zemo450_v1.1.1_update.bin",
        "1.1.1");
    row("unknown type keeps the version", head + QByteArray("\x07\x00\x01\x02\x03", 5),
        "1.2.3_update.bin", "1.2.3");
    row("14 bytes", head + QByteArray("\xC8\x00\x01\x02", 4), "_update.bin", "");
    row("wrong magic", QByteArray("\xAA\x55VERSION\0\xC8\x00\x01\x02\x03", 15), "_update.bin", "");
    row("wrong tag", QByteArray("\x55\xAAVERSIOM\0\xC8\x00\x01\x02\x03", 15), "_update.bin", "");
}

void TestNetProtocol::firmwareNames()
{
    QFETCH(QByteArray, image);
    QTEST(FirmwareHeader::storageName(image), "name");
    QTEST(FirmwareHeader::parse(image).version(), "version");
}

void TestNetProtocol::credentialsRemoved_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("clean");
    QTest::newRow("user and password")
            << "Error transferring ftp://qmvbx:qmvbx@127.0.0.1/update.zip - server replied: x"
            << "Error transferring ftp://127.0.0.1/update.zip - server replied: x";
    // A reply text may garble the scheme; the credentials go whatever stands before them.
    QTest::newRow("garbled scheme")
            << "Error transferrn:gtipf //qmvbx:qmvbx@127.0.0.1/update.zip - server replied: Not "
               "found"
            << "Error transferrn:gtipf //127.0.0.1/update.zip - server replied: Not found";
    QTest::newRow("no scheme") << "login qmvbx:qmvbx@host failed"
                               << "login host failed";
    QTest::newRow("user only") << "ftp://me@host/a"
                               << "ftp://host/a";
    QTest::newRow("no credentials") << "ftp://host/a@b"
                                    << "ftp://host/a@b";
}

void TestNetProtocol::credentialsRemoved()
{
    QFETCH(QString, text);
    QTEST(UpdateProtocol::withoutCredentials(text), "clean");
}

QTEST_GUILESS_MAIN(TestNetProtocol)
#include "tst_netprotocol.moc"
