#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>

// Benchmark texts from Debian packages: English prose (bible-kjv) and Chinese (fortunes-zh).
namespace QSMBenchCorpus {

// The whole King James Bible, one verse a line, in UTF-8 (about 4.4 MB).
inline QByteArray kingJamesBible()
{
    QProcess bible;
    bible.start(QStringLiteral("bible"), {QStringLiteral("-f"), QStringLiteral("gen1:1-rev22:21")});
    bible.waitForFinished(-1);
    QByteArray text = bible.readAllStandardOutput();
    if (text.isEmpty())
        qFatal("the bible-kjv package is needed for the English corpus");
    return text;
}

// About `bytes` bytes of the King James Bible, cut at a line end.
inline QString englishProse(qsizetype bytes = 1 << 20)
{
    QByteArray text = kingJamesBible();
    while (text.size() < bytes)
        text += text;
    text.truncate(text.lastIndexOf('\n', bytes) + 1);
    return QString::fromUtf8(text);
}

// About `bytes` bytes of Chinese poems and sayings, without the terminal colour codes.
inline QString chineseText(qsizetype bytes = 1 << 20)
{
    QByteArray text;
    for (const char *name : {"tang300.u8", "song100.u8", "chinese.u8"}) {
        QFile file(QStringLiteral("/usr/share/games/fortunes/") + QLatin1String(name));
        if (file.open(QIODevice::ReadOnly))
            text += file.readAll();
    }
    if (text.isEmpty())
        qFatal("the fortunes-zh package is needed for the Chinese corpus");
    text.replace(QByteArray("\x1b[m"), QByteArray());
    static const QRegularExpression colour(QStringLiteral("\\x1b\\[[0-9;]*m"));
    QString decoded = QString::fromUtf8(text).remove(colour);
    const QByteArray utf8 = decoded.toUtf8();
    return QString::fromUtf8(utf8.left(utf8.lastIndexOf('\n', bytes) + 1));
}

} // namespace QSMBenchCorpus
