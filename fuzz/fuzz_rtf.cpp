#include "QSMRTFReader.h"
#include "QSMRTFWriter.h"

#include <QLoggingCategory>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Any bytes give text or an error. Whatever text the reader gives, the writer's RTF of it reads back
// to the same text with paragraph terminators as LF.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Traces of damaged input would flood the output and slow every run.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto first = QSMRTFReader::read(bytes);
    if (!first)
        return 0;
    QString expected = first->string();
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    expected.replace(u'\r', u'\n');
    expected.replace(QChar(0x2029), u'\n');
    const auto second = QSMRTFReader::read(QSMRTFWriter::write(*first));
    if (!second || second->string() != expected) {
        std::fprintf(stderr, "writer round trip changed the text\n");
        std::abort();
    }
    return 0;
}
