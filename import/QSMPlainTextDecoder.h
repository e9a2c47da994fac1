#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

// Turns the bytes of a plain-text file into text. The encoding comes from the bytes alone: a byte
// order mark (UTF-8, UTF-16 and UTF-32 in either byte order), UTF-16 without a mark when zero bytes
// sit at alternating positions, valid UTF-8, and otherwise Windows-1252. Line terminators (CR, LF,
// CR LF, U+2028, U+2029) are kept exactly.
class QSMPlainTextDecoder
{
public:
    enum class Encoding
    {
        Utf8,
        Utf16LE,
        Utf16BE,
        Utf32LE,
        Utf32BE,
        Windows1252
    };

    static constexpr qint64 kMaximumSize = qint64(512) * 1024 * 1024;

    // The encoding the bytes are read in, and the length of the byte order mark that precedes the text.
    struct Detection
    {
        Encoding encoding = Encoding::Utf8;
        qsizetype byteOrderMarkLength = 0;
    };
    static Detection detectEncoding(QByteArrayView bytes);

    // Whether the first bytes already show binary data (a NUL character, or mostly control
    // characters); looks at no more than the first 64 KiB.
    static bool startLooksBinary(QByteArrayView bytes);

    // The text, or none with a message in error when the bytes are too many or look like binary
    // data (NUL characters, or mostly control characters).
    static std::optional<QString> decode(QByteArrayView bytes, QString *error = nullptr);
};
