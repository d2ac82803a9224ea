#pragma once
// The hover preview: a small borderless window over a list row showing the row's text, picture or separator.
// What it shows is worked out by HintContentOf, apart from the window; only the first lines of a text file are
// read and pictures are decoded at the preview's size, so a huge file never holds the program up.

#include <QImage>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

class QLabel;
class tTxBase;

// What the preview shows for an item.
struct tHintContent {
    enum class tKind { None, Text, Picture } Kind = tKind::None;
    QString Text;
    QImage Picture; // already at its shown size
};

constexpr int HintMaxLines = 200;
constexpr qint64 HintMaxBytes = 256 * 1024;

// At most maxLines lines and maxBytes bytes from the start of a text file, by the song-store rules (byte-order
// mark skipped, trailing blanks removed, Latin-2 lines converted). Empty when the file cannot be read.
std::vector<std::string> ReadTextHead(const std::string &path, int maxLines = HintMaxLines,
                                      qint64 maxBytes = HintMaxBytes);
// A picture file decoded at the size that fits panel (aspect ratio kept); null when it cannot be read.
QImage LoadPictureFitted(const std::string &path, QSize panel);
tHintContent HintContentOf(const tTxBase *item, QSize panel);
// The largest point size (from 6 up to maxSize) at which text, word-wrapped, fits area.
int FitFontSize(const QString &text, QSize area, const QFont &font, int maxSize = 40);

class THintForm : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize DefaultSize{320, 200};

    explicit THintForm(QWidget *parent = nullptr);
    ~THintForm() override;

    // Shows item with the window's top-left corner at (x, y) in screen coordinates; hides for other kinds.
    void ShowItem(int x, int y, const tTxBase *item);
    void HideHint();

    QWidget *HintPanel() const { return m_panel; }
    QLabel *HintLbl() const { return m_label; }
    QLabel *HintPic() const { return m_picture; }

private:
    QWidget *m_panel;
    QLabel *m_label;
    QLabel *m_picture;
    QPointer<QWidget> m_focused;
};

// The one preview at a time: a new one for each item, freed before the next.
void ShowHintForm(int x, int y, const tTxBase *item);
void FreeHintForm();
THintForm *HintForm();
