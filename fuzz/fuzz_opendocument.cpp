#include "QSMOpenDocumentTextReader.h"
#include "QSMZipArchive.h"

#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Bytes that start like a ZIP archive are read as a package, which puts the archive reading and the
// size limits under test. Anything else is read twice: as a flat document, and as the content part
// of a package made here. Both readings must give the same text, within the bounds of its formats.
namespace {

QByteArray packageWithContent(const QByteArray &content)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(buffer);
    zip_t *archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    const auto add = [archive](const char *name, const QByteArray &bytes) {
        zip_source_t *part = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        const zip_int64_t index = zip_file_add(archive, name, part, 0);
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    };
    static const QByteArray mimetype("application/vnd.oasis.opendocument.text");
    add("mimetype", mimetype);
    add("content.xml", content);
    zip_close(archive);

    QByteArray package;
    zip_stat_t stat;
    if (zip_source_stat(buffer, &stat) == 0 && zip_source_open(buffer) == 0) {
        package.resize(qsizetype(stat.size));
        zip_source_read(buffer, package.data(), stat.size);
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    zip_error_fini(&error);
    return package;
}

void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

void checkText(const QSMAttributedString &text)
{
    for (const auto &range : text.characterFormats())
        check(range.start >= 0 && range.length > 0 && range.start + range.length <= text.length(),
              "character format outside the text");
    for (const auto &paragraph : text.paragraphFormats())
        check(paragraph.start >= 0 && paragraph.start <= text.length(), "paragraph format outside the text");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Without the ZIP module every package is refused, and nothing would be under test.
    QString reason;
    if (!QSMZipArchive::isAvailable(&reason)) {
        std::fprintf(stderr, "%s\n", qPrintable(reason));
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (bytes.startsWith("PK\x03\x04")) {
        if (const auto text = QSMOpenDocumentTextReader::attributedStringFromOdtData(bytes, nullptr))
            checkText(*text);
        return 0;
    }
    const auto flat = QSMOpenDocumentTextReader::attributedStringFromFlatXml(bytes, nullptr);
    const auto zipped =
        QSMOpenDocumentTextReader::attributedStringFromOdtData(packageWithContent(bytes), nullptr);
    if (flat) {
        checkText(*flat);
        check(zipped.has_value(), "a flat document that cannot be read from a package");
        check(zipped->string() == flat->string(), "flat and zipped readings differ");
    }
    return 0;
}
