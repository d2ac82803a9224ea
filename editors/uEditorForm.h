#pragma once
// The verse editor window ("Énekszöveg szerkesztése"): the lines of one verse or free text edited with styles,
// hyphens, break hints, chords, notation and symbols through a toolbar, keys and the mouse. tEditorLogic holds
// the text model; the window draws it, measures it and maps keys, buttons and the mouse onto it.

#include "core/uGlobals.h"
#include "editors/uEditorLogic.h"
#include "editors/uRTF.h"

#include <QDialog>
#include <QFont>
#include <array>
#include <memory>
#include <string>
#include <unordered_map>

class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QScrollBar;
class QTimer;
class QToolButton;
class tCaret;
class tControlBase;
class tLiteralBase;

// What outlives one use of the editor in this run: the window rectangle and whether it was maximised, which the
// main window exchanges with the settings around each use.
struct tEditorPlace {
    tRect Rect;
    bool Max = false;
};
tEditorPlace &EditorPlace();
// The song name as the last OK on a verse left it, for the caller to store.
const std::string &EditedSongName();

// Edits item in the editor window with the font fontName at size 20; true when the operator pressed OK, and
// only then is item changed.
bool EditLiteral(tLiteralBase &item, const std::string &fontName);

class tEditorForm : public QDialog, private tEditorView {
public:
    explicit tEditorForm(QWidget *parent = nullptr);
    ~tEditorForm() override;

    void SetEditFont(const std::string &fontName);
    const QFont &EditFont() const { return m_font; }
    // Fills the window from item, runs it modally and on OK stores the lines back.
    bool Execute(tLiteralBase &item);
    // Execute's parts, for callers that show the window themselves.
    void Load(const tLiteralBase &item);
    void Store(tLiteralBase &item);

    tEditorLogic &Logic() { return m_logic; }
    // The toolbar state from the selection; the 100 ms timer runs it while the window is shown.
    void StyleTmrTimer();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // tEditorView
    int TextWidth(const std::string &line, int offset) const override;
    int LineHeight() const override { return m_lineHeight; }
    int SmallChange() const override;
    int BoxWidth() const override;
    int BoxHeight() const override;
    void Repaint() override;
    void UpdateScrollBars() override;
    void RestartStyleTimer() override;

    void FormCreate();
    void CreateToolbar(class QHBoxLayout *bar);
    QToolButton *ToolButton(const char *name, const QString &text, const QString &hint);
    void CreateEditPanel();
    void FormShow();
    void FormDestroy();
    void MeasureLineHeight();

    // keys and mouse
    bool EditBoxKeyDown(int key, Qt::KeyboardModifiers modifiers);
    bool CtrlKeyDown(int key, bool shift);
    bool EditBoxUTF8KeyPress(const std::string &utf8);
    void EditBoxMouseDown(class QMouseEvent &event);
    void EditBoxMouseMove(class QMouseEvent &event);
    void EditBoxDblClick();
    void EditBoxMouseWheel(int delta);
    void EditBoxEnter();
    void EditBoxExit();
    void Queue(QToolButton *button);

    // toolbar
    void StyleBtnClick(int style, QToolButton *button);
    void InsertCode(char code);
    void CutBtnClick();
    void SymbBtnClick();
    void AkkordBtnClick();
    void KottaBtnClick();
    void InsertQuickSymbol(int n);

    // painting
    void EditBoxPaint();
    // Lays out line from its start and, with a painter, draws it at y; the width of its first upTo bytes.
    int DrawLine(QPainter *painter, int lineIndex, const std::string &line, int y, int upTo) const;
    int ChordWidth(const std::string &code, const QFont &font) const;
    void DrawSlur(QPainter &painter, int x1, int x2, int y) const;
    void DrawMark(QPainter &painter, char code, int x, int width, int y) const;
    // The notation mark (a treble clef in a frame) of a line height.
    static int KottaMarkWidth(int height);
    static void DrawKottaMark(QPainter &painter, int x, int y, int height);
    void SyncScrollBars();

    tQtEditClipboard m_clipboard;
    tEditorLogic m_logic;
    QFont m_font;
    int m_lineHeight = 1;
    bool m_canPaste = false; // kept from the clipboard's change signal
    mutable std::unordered_map<std::string, int> m_akkordWidths; // chord code and style to width
    bool m_focusedOnce = false;

    QLabel *NamLbl = nullptr;
    QLineEdit *NamEd = nullptr;
    QLabel *VsNamLbl = nullptr;
    QLineEdit *VsNamEd = nullptr;
    QToolButton *BoldBtn = nullptr;
    QToolButton *ItalBtn = nullptr;
    QToolButton *UlBtn = nullptr;
    QToolButton *SoBtn = nullptr;
    QToolButton *ArcBtn = nullptr;
    QToolButton *SpaceBtn = nullptr;
    QToolButton *NBHyphBtn = nullptr;
    QToolButton *CHyphBtn = nullptr;
    QToolButton *PriorBtn = nullptr;
    QToolButton *UndoBtn = nullptr;
    QToolButton *RedoBtn = nullptr;
    QToolButton *CutBtn = nullptr;
    QToolButton *CopyBtn = nullptr;
    QToolButton *PasteBtn = nullptr;
    QToolButton *SymbBtn = nullptr;
    QToolButton *AkkordBtn = nullptr;
    QToolButton *KottaBtn = nullptr;
    QWidget *EditPanel = nullptr;
    tControlBase *EditBox = nullptr;
    QScrollBar *HScrollBar = nullptr;
    QScrollBar *VScrollBar = nullptr;
    QPushButton *OkBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QTimer *StyleTmr = nullptr;
    std::unique_ptr<tCaret> m_caret;
    // The style buttons by style number.
    std::array<QToolButton *, EditStyleCount> m_styleBtn{};
};
