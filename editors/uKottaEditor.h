#pragma once
// The notation editor window: edits the music notation of one verse line (editor form) with the line's lyrics
// beneath the staff, through a toolbar and keyboard shortcuts; the logic it shows is tKottaEditor.

#include "editors/uKottaEditorLogic.h"

#include <QDialog>
#include <QImage>
#include <QMetaObject>
#include <memory>
#include <string>

class QComboBox;
class QFrame;
class QScrollBar;
class QTimer;
class QToolButton;

// The clipboard's notation format, under a MIME type of our own that carries the format's bytes.
inline constexpr const char *KottaMimeType = "application/x-lumora-notation";

// The system clipboard. Whether it holds notation is remembered from its change signal, not asked each time.
class tQtKottaClipboard : public tKottaClipboard {
public:
    tQtKottaClipboard();
    ~tQtKottaClipboard() override;
    bool HasNotation() const override { return m_has; }
    std::string Notation() const override;
    void SetNotation(const std::string &payload) override;

private:
    bool m_has = false;
    QMetaObject::Connection m_changed;
};

class tKottaForm : public QDialog {
public:
    explicit tKottaForm(QWidget *parent = nullptr);
    ~tKottaForm() override;

    // Edits line (editor form) in the modal window with the verse editor's font. On OK the line is replaced
    // by the edited one (a notation segment begins with its "-" header) and the result is true; on cancel the
    // line stays as it was.
    bool Execute(std::string &line, const QFont &font);

    // What Execute does before the window is shown, and the line the items give; for callers that show the
    // window themselves.
    void Load(const std::string &line, const QFont &font);
    std::string Line() const { return m_editor.Text(); }
    const tKottaEditor &Editor() const { return m_editor; }
    // The whole line as drawn (both rows, selection, ghost mark), without the caret.
    const QImage &Drawing() const { return m_bitmap; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class tKottaDrawBox;
    friend class tKottaScrollPanel;

    void BuildToolbar(class QVBoxLayout *rows);
    QToolButton *MakeButton(const tKottaButton &b);
    void FormShow();
    void FormHide();
    void FormResize();
    void ResizeWork(int attempt);
    bool FormKeyDown(class QKeyEvent &event);
    void DrawBoxMouseDown(class QMouseEvent &event);
    void DrawBoxMouseMove(class QMouseEvent &event);
    void DrawBoxPaint();
    void ScrollPanelResize();
    void HScrollBarChange(int position);
    void CaretTmrTimer();
    void CommandBtnClick(const tKottaCmd &cmd);
    void ElojegyLstSelect(int index);
    void KeyCBSelect(int index);
    void VonalCBSelect(int index);
    // After every change: bitmap size, scroll bar, caret in view, buttons, repaint.
    void Sync();
    void ResizeBitmap();
    int ScrollPos() const;

    tQtKottaClipboard m_clipboard;
    tKottaEditor m_editor;
    QFont m_font;
    QImage m_bitmap;
    bool m_caretShown = false;
    bool m_caretDrawn = false;
    bool m_resizeQueued = false;

    QFrame *ScrollPanel = nullptr;
    QWidget *DrawBox = nullptr;
    QScrollBar *HScrollBar = nullptr;
    QTimer *CaretTmr = nullptr;
    QComboBox *ElojegyLst = nullptr;
    QComboBox *KeyCB = nullptr;
    QComboBox *VonalCB = nullptr;
    QToolButton *UndoBtn = nullptr;
    QToolButton *RedoBtn = nullptr;
    QToolButton *CutBtn = nullptr;
    QToolButton *CopyBtn = nullptr;
    QToolButton *PasteBtn = nullptr;
};
