// The floor for counting a text file's lines: read it, decode it, and lay its paragraphs out with
// QTextLayout alone on every core (one piece of whole paragraphs per core), in lines of the given
// width in points, Helvetica 12 pt. Prints the line count. Used by bench_count.
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QTextLayout>
#include <QThread>
#include <QtConcurrent>
#include <cstdio>

namespace {

struct Piece
{
    qsizetype begin = 0;
    qsizetype end = 0;
};

qint64 linesOfPiece(const QString &text, Piece piece, double width)
{
    thread_local QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(2835);
        image.setDotsPerMeterY(2835);
        return image;
    }();
    QFont font(QStringLiteral("Helvetica"));
    font.setPointSizeF(12.0);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    qint64 lines = 0;
    for (qsizetype begin = piece.begin; begin < piece.end;) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), begin);
        if (end < 0 || end > piece.end)
            end = piece.end;
        QTextLayout layout(text.mid(begin, end - begin), font, &device);
        layout.setTextOption(option);
        layout.setCacheEnabled(false);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            ++lines;
        }
        layout.endLayout();
        begin = end + 1;
    }
    return lines;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_layout_floor FILE WIDTH\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QString text = QString::fromUtf8(file.readAll());
    const double width = QByteArray(argv[2]).toDouble();

    // One piece of whole paragraphs per core.
    QList<Piece> pieces;
    const qsizetype pieceLength = text.size() / QThread::idealThreadCount() + 1;
    for (qsizetype begin = 0; begin < text.size();) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), std::min(text.size() - 1, begin + pieceLength));
        end = end < 0 ? text.size() : end + 1;
        pieces.append({begin, end});
        begin = end;
    }
    const qint64 lines = QtConcurrent::blockingMappedReduced(
        pieces, [&text, width](Piece piece) { return linesOfPiece(text, piece, width); },
        [](qint64 &sum, qint64 pieceLines) { sum += pieceLines; });
    std::printf("%lld\n", static_cast<long long>(lines));
    return 0;
}
