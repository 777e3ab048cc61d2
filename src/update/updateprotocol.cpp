#include "updateprotocol.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

QString UpdateProtocol::timeStamp(const QTime &time)
{
    return time.toString(QStringLiteral("hhmmsszzz"));
}

// The servers in the field compare the request texts literally, blanks included: request 1 has
// no blank before "sn" (it has no "sn"), requests 2 and 3 have one after the comma before "sn",
// and only request 3 has one before "params".
QByteArray UpdateProtocol::firmwareCheckRequest(const QString &version, const QString &time,
                                                const QString &device)
{
    return QStringLiteral("{\"type\": \"update\",\"origin\": \"configurator\",\"params\": "
                          "{\"fw\": \"%1\",\"imei\": \"%2\",\"dev\": \"%3\"}}")
            .arg(version, time, device)
            .toUtf8();
}

namespace {
// The two configurator requests differ in their type and in a blank before "params".
QByteArray softwareRequest(const char *head, const QString &version, const QString &time)
{
    return (QLatin1String(head)
            + QStringLiteral("{\"sw\": \"%1\",\"imei\": \"%2\", \"sn\": \"conf\","
                             "\"attribute\":\"conf_zemo220\"}}")
                      .arg(version, time))
            .toUtf8();
}
} // namespace

QByteArray UpdateProtocol::softwareCheckRequest(const QString &version, const QString &time)
{
    return softwareRequest("{\"type\": \"update\",\"origin\": \"configurator\",\"params\": ",
                           version, time);
}

QByteArray UpdateProtocol::softwareDownloadRequest(const QString &version, const QString &time)
{
    return softwareRequest("{\"type\": \"download\",\"origin\": \"configurator\", \"params\": ",
                           version, time);
}

QString UpdateProtocol::answerText(const QByteArray &bytes)
{
    const int zero = bytes.indexOf('\0');
    return QString::fromLatin1(zero < 0 ? bytes : bytes.left(zero));
}

bool UpdateProtocol::isTransferDone(const QString &text)
{
    return text.contains(QLatin1String("complite"));
}

bool UpdateProtocol::isFirmwareUpToDate(const QString &text)
{
    return text.contains(QLatin1String("\"fw\":\"up to date\""));
}

bool UpdateProtocol::isSoftwareUpToDate(const QString &text)
{
    return text.contains(QLatin1String("\"sw\":\"up to date\""));
}

bool UpdateProtocol::isSoftwareOffer(const QString &text)
{
    static const QRegularExpression offer(QStringLiteral("(\"sw\":\"\\d+\\.\\d+\\.\\d+\")"));
    return offer.match(text).hasMatch();
}

bool UpdateProtocol::isChunk(const QString &text)
{
    return text.contains(QLatin1String("WRFILE"), Qt::CaseInsensitive);
}

UpdateProtocol::SoftwareOffer UpdateProtocol::parseSoftwareOffer(const QString &text,
                                                                 const QByteArray &bytes)
{
    static const QRegularExpression version(QStringLiteral("(\\d+\\.\\d+\\.\\d+)"));
    static const QRegularExpression size(QStringLiteral("(\"size\":\\d+)"));

    SoftwareOffer offer;
    offer.version = version.match(text).captured(1);
    QString sizeText = size.match(text).captured(1);
    sizeText.remove(QStringLiteral("\"size\":"));
    offer.size = sizeText.toInt(); // 32-bit: digits that do not fit give 0

    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (document.isObject())
        offer.fileName = document.object()
                                 .value(QStringLiteral("params"))
                                 .toObject()
                                 .value(QStringLiteral("fileName"))
                                 .toString();
    return offer;
}

UpdateProtocol::Chunk UpdateProtocol::parseChunk(const QString &text)
{
    QString message = text;
    message.remove(QStringLiteral("WRFILE "), Qt::CaseInsensitive);
    const QStringList parts = message.split(QLatin1Char(';'));
    const QStringList fields = parts.value(0).split(QLatin1Char(','));

    Chunk chunk;
    chunk.echo = fields.value(1);
    chunk.countText = fields.value(2);
    chunk.count = chunk.countText.toInt();
    // The data ends with the Base64 text: a "complite" that came in the same delivery behind
    // the last chunk is not part of it.
    const QString data = parts.value(1);
    int end = 0;
    while (end < data.size()) {
        const QChar c = data.at(end);
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('+')
            && c != QLatin1Char('/') && c != QLatin1Char('=') && c != QLatin1Char('\r')
            && c != QLatin1Char('\n'))
            break;
        ++end;
    }
    chunk.data = QByteArray::fromBase64(data.left(end).toLatin1());
    return chunk;
}

QByteArray UpdateProtocol::chunkAccepted(const Chunk &chunk)
{
    return QStringLiteral("WRFILE=0,%1,%2").arg(chunk.echo, chunk.countText).toUtf8();
}

QByteArray UpdateProtocol::chunkRejected()
{
    return QByteArrayLiteral("WRFILE=1");
}

QString UpdateProtocol::withoutCredentials(const QString &text)
{
    // scheme://user:password@host -> scheme://host; and a user:password@ wherever it stands,
    // also behind a scheme that a reply text has garbled. Removing one may join the text
    // around it into another, so it goes on until none is left.
    static const QRegularExpression userInfo(
            QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*://)[^/@\\s]*@"));
    static const QRegularExpression userAndPassword(QStringLiteral("[^/@\\s]*:[^/@\\s]*@"));
    QString clean = text;
    clean.replace(userInfo, QStringLiteral("\\1"));
    for (;;) {
        const QString before = clean;
        clean.remove(userAndPassword);
        if (clean == before)
            return clean;
    }
}
