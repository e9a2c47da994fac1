#include "QSMPasteFixture.h"
#include "QSMSteppedPaste.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMimeData>
#include <QTextEdit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Pasted in pieces of any size at any of a few places, text or HTML gives the document, cursor, undo
// and redo of the editor's own paste of the whole.
namespace {

// An editor whose paste of given data can be asked for without the clipboard.
class Editor : public QTextEdit
{
public:
    using QTextEdit::insertFromMimeData;
};

[[noreturn]] void fail(const char *what, int place, qsizetype piece, bool isHtml)
{
    std::fprintf(stderr, "%s (place %d, pieces of %lld, %s)\n", what, place, static_cast<long long>(piece),
                 isHtml ? "HTML" : "text");
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\nqt.text.*=false"));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // One byte of settings, then the pasted text: the HTML reader takes time in the square of the
    // nesting depth, so inputs are kept short.
    if (size < 1 || size > 4096)
        return 0;
    const auto place = QSMPasteFixture::Place(data[0] % QSMPasteFixture::Places);
    const bool isHtml = data[0] & 0x08;
    const qsizetype piece = 2 + (data[0] >> 4);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (text.isEmpty())
        return 0;

    auto *mime = new QMimeData;
    if (isHtml)
        mime->setHtml(text);
    else
        mime->setText(text);
    const std::unique_ptr<QMimeData> owned(mime);

    Editor ours;
    QSMPasteFixture::prepare(ours, place);
    const QString before = ours.document()->toHtml();
    std::unique_ptr<QSMSteppedPaste> stepped;
    if (isHtml) {
        // Linked style sheets and images are loaded only by the editor's own paste, which takes
        // documents that load them.
        if (text.contains(u"<link", Qt::CaseInsensitive) || text.contains(u"@import", Qt::CaseInsensitive))
            return 0;
        auto source = QSMSteppedPaste::documentOfHtml(text, ours.document()->defaultFont(),
                                                      ours.document()->defaultStyleSheet());
        if (!QSMSteppedPaste::canCut(source.get()))
            return 0;
        stepped = std::make_unique<QSMSteppedPaste>(ours.textCursor(), std::move(source), nullptr, piece);
    } else {
        stepped = std::make_unique<QSMSteppedPaste>(ours.textCursor(), text, nullptr, piece);
    }
    stepped->start();
    stepped->finish();

    Editor reference;
    QSMPasteFixture::prepare(reference, place);
    reference.insertFromMimeData(mime);
    const QString pasted = reference.document()->toHtml();
    if (ours.document()->toHtml() != pasted)
        fail("the pieces make another document than the paste of the whole", place, piece, isHtml);
    if (ours.textCursor().position() != reference.textCursor().position())
        fail("the cursor ends elsewhere", place, piece, isHtml);
    ours.document()->undo();
    if (ours.document()->toHtml() != before || ours.document()->isUndoAvailable())
        fail("one undo does not take the paste back", place, piece, isHtml);
    ours.document()->redo();
    if (ours.document()->toHtml() != pasted)
        fail("redo does not give the paste again", place, piece, isHtml);
    return 0;
}
