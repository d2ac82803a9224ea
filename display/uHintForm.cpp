/*
 * Builds the hover preview. HintContentOf checks the item's dynamic type and picks what to show:
 * the stored lines of a literal, the first lines of a text file, a picture decoded to fit, or a
 * separator's name. THintForm then either sizes the text to the largest font that fits or places
 * the fitted picture. It moves to the given screen point and shows without taking activation, then
 * gives focus back. One instance at a time is kept in a guarded pointer, and ShowHintForm deletes
 * it and builds a new one for each item.
 */
#include "display/uHintForm.h"

#include "core/uRoutines.h"
#include "display/uFotoForm.h"
#include "store/uTxTar.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImageReader>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// QPointer turns null once the form is destroyed by any means, so HintForm and FreeHintForm never
// see a dangling pointer.
QPointer<THintForm> g_hintForm;

// Escapes are stripped line by line and the lines joined with newline; an empty vector gives an
// empty string.
QString PlainLines(const std::vector<std::string> &lines)
{
    QStringList plain;
    for (const std::string &line : lines)
        plain << QStr(StripEscapes(line));
    return plain.join(QLatin1Char('\n'));
}

} // namespace

std::vector<std::string> ReadTextHead(const std::string &path, int maxLines, qint64 maxBytes)
{
    std::vector<std::string> lines;
    // Only a regular file: a device or a pipe could block the window.
    const QString name = QStr(path);
    if (!QFileInfo(name).isFile())
        return lines;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    const QByteArray bytes = file.read(maxBytes);
    // The byte-order mark is dropped before splitting, so it never ends up at the start of the
    // first line.
    std::string_view text = SkipBOM(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    // A trailing newline leaves text empty, so no empty last line is added: "a\nb\n" gives two
    // lines, while "a\n\nb" gives three with an empty middle one.
    while (!text.empty() && static_cast<int>(lines.size()) < maxLines) {
        const size_t end = text.find('\n');
        // When no newline is left, substr with npos takes the rest of the buffer as the last line.
        lines.push_back(Utf8OrLatin2(TrimRight(std::string(text.substr(0, end)))));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

QImage LoadPictureFitted(const std::string &path, QSize panel)
{
    QImageReader reader(QStr(path));
    // The size comes from the header without decoding; if the format cannot report it, the picture
    // is decoded at full size.
    const QSize size = reader.size();
    if (size.isValid() && !size.isEmpty())
        reader.setScaledSize(FitPicture(size, panel).size().expandedTo(QSize(1, 1)));
    return reader.read();
}

tHintContent HintContentOf(const tTxBase *item, QSize panel)
{
    tHintContent content;
    // The first matching test decides. An item of none of these types, or a null item
    // (dynamic_cast of null yields null), leaves Kind at None, and ShowItem then hides the window.
    if (const auto *text = dynamic_cast<const tLiteralBase *>(item)) {
        content.Kind = tHintContent::tKind::Text;
        content.Text = PlainLines(text->Lines.to_vector());
    } else if (dynamic_cast<const tText *>(item)) {
        content.Kind = tHintContent::tKind::Text;
        content.Text = PlainLines(ReadTextHead(item->Name));
    } else if (dynamic_cast<const tKep *>(item)) {
        content.Kind = tHintContent::tKind::Picture;
        content.Picture = LoadPictureFitted(item->Name, panel);
    } else if (dynamic_cast<const tTxSeparator *>(item)) {
        content.Kind = tHintContent::tKind::Text;
        content.Text = QStringLiteral("\n——%1——").arg(QStr(item->Name));
    }
    return content;
}

int FitFontSize(const QString &text, QSize area, const QFont &font, int maxSize)
{
    // Binary search over point sizes; lo is always a size that fits or the floor 6. With maxSize
    // 40 the first probe is 23: if it fits, lo becomes 23, otherwise hi becomes 22. mid rounds up
    // so lo = mid always makes progress.
    int lo = 6, hi = std::max(6, maxSize);
    QFont f = font;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        f.setPointSize(mid);
        // The tall probe rectangle lets wrapping follow the width alone. The reported width can
        // still exceed it when a single word is wider than the area.
        const QRect need = QFontMetrics(f).boundingRect(QRect(0, 0, area.width(), 100000), Qt::TextWordWrap, text);
        if (need.width() <= area.width() && need.height() <= area.height())
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

// Label and picture are children of the panel but are outside any layout, so ShowItem sets their
// geometry by hand.
THintForm::THintForm(QWidget *parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_panel(new QWidget(this)),
      m_label(new QLabel(m_panel)), m_picture(new QLabel(m_panel))
{
    setObjectName(QStringLiteral("HintForm"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(DefaultSize);
    m_panel->setObjectName(QStringLiteral("HintPanel"));
    QPalette pal = m_panel->palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xC0));
    pal.setColor(QPalette::WindowText, Qt::black);
    m_panel->setPalette(pal);
    m_panel->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panel);
    m_label->setObjectName(QStringLiteral("HintLbl"));
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label->setTextFormat(Qt::PlainText);
    m_picture->setObjectName(QStringLiteral("HintPic"));
    m_picture->setScaledContents(true);
}

THintForm::~THintForm() = default;

void THintForm::ShowItem(int x, int y, const tTxBase *item)
{
    // Content is fitted to the window's current size, which is DefaultSize unless it has been
    // resized.
    const QSize panel = size();
    const tHintContent content = HintContentOf(item, panel);
    if (content.Kind == tHintContent::tKind::None) {
        HideHint();
        return;
    }
    // The focus widget is saved before show and raise and restored after them; QPointer clears it
    // if that widget dies first.
    m_focused = QApplication::focusWidget();
    // Set explicitly because the layout may not have run yet on the first show.
    m_panel->setGeometry(rect());
    if (content.Kind == tHintContent::tKind::Picture) {
        m_label->hide();
        m_picture->setPixmap(QPixmap::fromImage(content.Picture));
        m_picture->setGeometry(FitPicture(content.Picture.size(), panel));
        m_picture->show();
    } else {
        m_picture->hide();
        // Insets of 4 px left and right and 2 px top and bottom; at 320x200 the text area is
        // 312x196.
        const QRect area = rect().adjusted(4, 2, -4, -2);
        QFont font = m_label->font();
        font.setPointSize(FitFontSize(content.Text, area.size(), font));
        m_label->setFont(font);
        m_label->setText(content.Text);
        m_label->setGeometry(area);
        m_label->show();
    }
    move(x, y);
    show();
    raise();
    if (m_focused)
        m_focused->setFocus();
}

void THintForm::HideHint()
{
    hide();
    m_focused = nullptr;
}

void ShowHintForm(int x, int y, const tTxBase *item)
{
    // Deleting first keeps at most one preview alive.
    FreeHintForm();
    g_hintForm = new THintForm;
    g_hintForm->ShowItem(x, y, item);
}

// Deleting a null pointer does nothing, so this can be called when no preview exists.
void FreeHintForm() { delete g_hintForm.data(); }

THintForm *HintForm() { return g_hintForm.data(); }
