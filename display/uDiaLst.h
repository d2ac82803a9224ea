#pragma once
// The slide-list control: shows a slide list with its mark columns, a scroll bar and a type-ahead search bar,
// and turns keys, clicks and the wheel into calls on its logic (tDiaLstLogic), which decides everything.

#include "display/uDiaLstLogic.h"

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

class QScrollBar;
class QToolButton;
class tCaret;
class tControlBase;

class tDiaLst : public QWidget {
    Q_OBJECT
public:
    explicit tDiaLst(QWidget *parent = nullptr);
    ~tDiaLst() override;

    tDiaLstLogic &Logic() { return *m_logic; }
    tTxList &Items() { return m_logic->Items(); }
    tControlBase *Surface() const { return m_surface; }
    // Focuses the drawing surface.
    void SetFocus();

    // Called first by the surface's own key and character handlers; true consumes the key.
    std::function<bool(int key, Qt::KeyboardModifiers modifiers)> OnChainKeyDown;
    std::function<bool(const std::string &utf8)> OnChainKeyPress;
    std::function<void()> OnClick;
    std::function<void()> OnDblClick;
    std::function<void()> OnEnter;
    std::function<void()> OnExit;

    // The row under a point of this control: -1 outside the drawing surface or above it; below the last row the
    // row count, or -1 when exact.
    int RowAt(QPoint point, bool exact);

    // The character handler, for callers that route typing to the list.
    bool KeyPressUTF8(const std::string &ch);

protected:
    // For the browser, which brings its own logic.
    tDiaLst(std::unique_ptr<tDiaLstLogic> logic, QWidget *parent);
    // Builds the children; the browser adds its own first.
    virtual void CreateControls();
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Ran when the surface gains and loses the focus, before the chained handlers.
    virtual void SurfaceEntered();
    virtual void SurfaceExited();

    // Builds the children and wires them; the most derived constructor calls it once.
    void Init();

private:
    void WireLogic();
    void WireSurface();
    void PaintSurface();
    void PaintSearchCaption();
    void SearchBarChanged();
    void SyncScrollBar();
    void SyncSideBar();
    bool SideBarInStep() const;
    int SearchCaptionWidth() const;
    void Repaint(int row);
    bool SurfaceKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void SurfaceMouseMove(QMouseEvent &event);

    std::unique_ptr<tDiaLstLogic> m_logic;
    QWidget *m_searchPanel = nullptr;
    QWidget *m_searchCaption = nullptr;
    QScrollBar *m_scrollBar = nullptr;
    QScrollBar *m_sideBar = nullptr;
    tControlBase *m_surface = nullptr;
    std::unique_ptr<tCaret> m_caret;
    QTimer m_searchTimer;
    bool m_syncing = false;
    bool m_sideBarPosted = false; // a SyncSideBar waits in the event queue
    bool m_captionPainted = false;
    tDiaLstColumn m_cursorColumn = tDiaLstColumn::None;
};
