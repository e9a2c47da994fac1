#include "QSMPlainTextDecoder.h"

#include <QLoggingCategory>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Any bytes give text or an error; text decoded from UTF-8 without a mark is the bytes' own text.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Traces of damaged input would flood the output and slow every run.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    const auto text = QSMPlainTextDecoder::decode(bytes, &error);
    if (!text) {
        if (error.isEmpty()) {
            std::fprintf(stderr, "refused without an error\n");
            std::abort();
        }
        return 0;
    }
    const auto detection = QSMPlainTextDecoder::detectEncoding(bytes);
    if (detection.encoding == QSMPlainTextDecoder::Encoding::Utf8 && detection.byteOrderMarkLength == 0 &&
        text->toUtf8() != bytes) {
        std::fprintf(stderr, "valid UTF-8 did not decode to itself\n");
        std::abort();
    }
    return 0;
}
