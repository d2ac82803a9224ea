/*
 * Builds the notation editor window around a tKottaEditor and routes every input into it. Toolbar
 * buttons and shortcuts run commands, and the combo boxes insert tokens or set the staff line
 * count. Mouse input on the drawing box is passed on in bitmap coordinates, and keys arrive
 * through an application-wide event filter. After each change Sync resizes the bitmap, scrolls to
 * the caret, updates undo and redo and repaints. Painting renders into m_bitmap only when
 * RedrawPending is set, then copies the visible part with the caret inverted. Resizes are gathered
 * into queued ResizeWork calls, and a timer blinks the caret and polls the clipboard.
 */
#include "editors/uKottaEditor.h"

#include "core/uRoutines.h"
#include "platform/gui/uDialogRunner.h"
#include "display/uCanvas.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <string_view>

namespace {

constexpr int PictureBand = 64; // the staff band the button pictures are drawn on before they are cut out
constexpr int PictureHeight = 26;
constexpr int MaxResizeRounds = 3;

// A button's picture: its tokens drawn black on transparent, cut to what was drawn and scaled to the toolbar.
QIcon Picture(const char *tokens)
{
    // The tokens are drawn twice: first with no canvas to measure their width, then onto the image
    // after Reset with its width. Example: a measured width of 40 gives a 56 by 96 image, since 64
    // / 4 = 16 and 64 + 32 = 96.
    tKottazo renderer;
    renderer.SetHeight(PictureBand);
    renderer.Reset(0);
    int width = 0;
    renderer.DrawTokens(nullptr, tokens, width);
    QImage image(width + PictureBand / 4, PictureBand + PictureBand / 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        tQtCanvas canvas(&image);
        renderer.Reset(image.width());
        int x = 0;
        renderer.DrawTokens(&canvas, tokens, x);
        renderer.Finish(&canvas);
    }
    // Every pixel is scanned for any alpha to find the bounding box of what was drawn. Tokens that
    // draw nothing give a null icon; otherwise the box is widened by 2 pixels on each side before
    // scaling.
    QRect used;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                used |= QRect(x, y, 1, 1);
    if (used.isEmpty())
        return QIcon();
    const QImage cut = image.copy(used.adjusted(-2, -2, 2, 2));
    return QIcon(QPixmap::fromImage(cut.scaledToHeight(PictureHeight, Qt::SmoothTransformation)));
}

QLabel *Caption(const QString &text, QWidget *buddy = nullptr)
{
    auto *label = new QLabel(text);
    label->setBuddy(buddy);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return label;
}

} // namespace

// ---- Clipboard --------------------------------------------------------------------------------------------------

tQtKottaClipboard::tQtKottaClipboard()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Records whether the clipboard content carries the notation format, once now and again on
    // every dataChanged, so HasNotation never queries the clipboard.
    auto check = [this, clipboard] {
        const QMimeData *data = clipboard->mimeData();
        m_has = data && data->hasFormat(KottaMimeType);
    };
    check();
    m_changed = QObject::connect(clipboard, &QClipboard::dataChanged, check);
}

// The connection has no context object and its lambda captures this, so it must be cut here or a
// later clipboard change would reach a destroyed object.
tQtKottaClipboard::~tQtKottaClipboard() { QObject::disconnect(m_changed); }

std::string tQtKottaClipboard::Notation() const
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data ? data->data(KottaMimeType).toStdString() : std::string();
}

void tQtKottaClipboard::SetNotation(const std::string &payload)
{
    auto *data = new QMimeData;
    data->setData(KottaMimeType, QByteArray(payload.data(), qsizetype(payload.size())));
    // The clipboard takes ownership of the new QMimeData, so it is not deleted here.
    QGuiApplication::clipboard()->clear();
    QGuiApplication::clipboard()->setMimeData(data);
}

// ---- The drawing surface -------------------------------------------------------------------------------------

class tKottaDrawBox : public QWidget {
public:
    explicit tKottaDrawBox(tKottaForm *form) : m_form(form)
    {
        setObjectName("DrawBox");
        setCursor(Qt::IBeamCursor);
        // With an opaque paint event Qt does not erase the box first; DrawBoxPaint fills it white
        // itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    // The box only forwards painting and mouse input to the form, which keeps all state. Moves
    // arrive only while a button is held, since mouse tracking is not turned on.
    void paintEvent(QPaintEvent *) override { m_form->DrawBoxPaint(); }
    void mousePressEvent(QMouseEvent *e) override { m_form->DrawBoxMouseDown(*e); }
    void mouseMoveEvent(QMouseEvent *e) override { m_form->DrawBoxMouseMove(*e); }

private:
    tKottaForm *m_form;
};

class tKottaScrollPanel : public QFrame {
public:
    explicit tKottaScrollPanel(tKottaForm *form) : m_form(form)
    {
        setObjectName("ScrollPanel");
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        // The panel, not the drawing box, takes keyboard focus. The form returns focus to it after
        // clicks and list choices so keys go on to the editor.
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        QFrame::resizeEvent(e);
        m_form->ScrollPanelResize();
    }

private:
    tKottaForm *m_form;
};

// ---- The window --------------------------------------------------------------------------------------------------

tKottaForm::tKottaForm(QWidget *parent) : QDialog(parent), m_editor(m_clipboard)
{
    // m_editor is given m_clipboard in the initializer list, which relies on m_clipboard being
    // declared, and so constructed, before m_editor.
    setObjectName("KottaForm");
    setWindowTitle("Kotta-szerkesztő");
    setMinimumSize(585, 296);

    auto *rows = new QVBoxLayout(this);
    rows->setSpacing(2);
    BuildToolbar(rows);

    ScrollPanel = new tKottaScrollPanel(this);
    auto *panel = new QVBoxLayout(ScrollPanel);
    panel->setContentsMargins(1, 1, 1, 1);
    panel->setSpacing(0);
    DrawBox = new tKottaDrawBox(this);
    HScrollBar = new QScrollBar(Qt::Horizontal);
    HScrollBar->setObjectName("HScrollBar");
    HScrollBar->setSingleStep(10);
    // The scroll bar never takes focus, so arrow keys stay with the editor.
    HScrollBar->setFocusPolicy(Qt::NoFocus);
    panel->addWidget(DrawBox, 1);
    panel->addWidget(HScrollBar);
    rows->addWidget(ScrollPanel, 1);
    connect(HScrollBar, &QScrollBar::valueChanged, this, [this](int v) { HScrollBarChange(v); });

    CaretTmr = new QTimer(this);
    CaretTmr->setObjectName("CaretTmr");
    // Each tick flips the caret and refreshes the clipboard-dependent buttons; the timer runs only
    // between FormShow and FormHide.
    CaretTmr->setInterval(300);
    connect(CaretTmr, &QTimer::timeout, this, [this] { CaretTmrTimer(); });

    resize(860, 560);
    // On the application, the filter lets key presses reach FormKeyDown before any focused control
    // handles them; the destructor removes it.
    qApp->installEventFilter(this);
}

tKottaForm::~tKottaForm() { qApp->removeEventFilter(this); }

QToolButton *tKottaForm::MakeButton(const tKottaButton &b)
{
    auto *button = new QToolButton;
    button->setObjectName(b.Name);
    button->setToolTip(QString::fromUtf8(b.Hint));
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(true);
    // A button with a picture shows the icon at the size Picture scaled it to; one without shows
    // its caption. The command is copied into the lambda, so the click does not depend on b.
    if (*b.Picture) {
        const QIcon icon = Picture(b.Picture);
        button->setIcon(icon);
        button->setIconSize(icon.availableSizes().value(0));
    } else {
        button->setText(QString::fromUtf8(b.Caption));
    }
    const tKottaCmd cmd = b.Cmd;
    connect(button, &QToolButton::clicked, this, [this, cmd] { CommandBtnClick(cmd); });
    return button;
}

void tKottaForm::BuildToolbar(QVBoxLayout *rows)
{
    // Buttons are looked up by object name in KottaButtons; a name not found gives a null pointer.
    // Each add call ends its group with 10 pixels of spacing.
    auto button = [this](const char *name) {
        for (const tKottaButton &b : KottaButtons())
            if (std::string_view(b.Name) == name)
                return MakeButton(b);
        return static_cast<QToolButton *>(nullptr);
    };
    auto row = [rows] {
        auto *line = new QHBoxLayout;
        line->setSpacing(1);
        rows->addLayout(line);
        return line;
    };
    auto add = [&](QHBoxLayout *line, std::initializer_list<const char *> names) {
        for (const char *name : names)
            line->addWidget(button(name));
        line->addSpacing(10);
    };

    QHBoxLayout *r1 = row();
    r1->addWidget(Caption("Hang:"));
    add(r1, {"Hang0Btn", "HangBr1Btn", "HangBr2Btn", "Hang1Btn", "Hang2Btn", "Hang4Btn", "Hang8Btn", "Hang16Btn",
             "HangPontBtn"});
    r1->addWidget(Caption("Módosító:"));
    add(r1, {"BeBtn", "FeloldoBtn", "KeresztBtn", "BebeBtn", "KKeresztBtn"});
    r1->addStretch(1);

    QHBoxLayout *r2 = row();
    r2->addWidget(Caption("Szünet:"));
    add(r2, {"Szunet1Btn", "Szunet2Btn", "Szunet4Btn", "Szunet8Btn", "Szunet16Btn", "SzunetPontBtn"});
    r2->addWidget(Caption("Agogika:"));
    add(r2, {"TenutoBtn", "StaccatoBtn", "Marcato1Btn", "Marcato2Btn", "KoronaBtn", "Trilla1Btn", "Trilla2Btn",
             "Mordent1Btn", "Mordent2Btn"});
    r2->addStretch(1);

    QHBoxLayout *r3 = row();
    r3->addWidget(Caption("Ütemvonal:"));
    add(r3, {"UV1Btn", "UV2Btn", "Cez1Btn", "Cez2Btn", "UVZarBtn", "Ism1Btn", "Ism2Btn", "Ism3Btn"});
    KeyCB = new QComboBox;
    KeyCB->setObjectName("KeyCB");
    for (const tKottaListEntry &e : KeyCBEntries())
        KeyCB->addItem(Picture(e.Token), QString::fromUtf8(e.Caption));
    KeyCB->setIconSize(QSize(24, PictureHeight));
    // With no current entry the combo shows nothing. Since activated fires even when the same
    // entry is chosen again, that entry can be inserted repeatedly.
    KeyCB->setCurrentIndex(-1);
    r3->addWidget(Caption("&Kulcs:", KeyCB));
    add(r3, {"GKulcsBtn", "FKulcsBtn"});
    r3->addWidget(Caption("más:"));
    r3->addWidget(KeyCB);
    r3->addStretch(1);

    QHBoxLayout *r4 = row();
    add(r4, {"GerendaBtn", "TomorBtn", "SzaratlanBtn", "SzaarfelBtn", "SzaarLeBtn", "IvFBtn", "IvABtn",
             "TriolaBtn", "PentolaBtn", "HangFelBtn", "HangLeBtn"});
    ElojegyLst = new QComboBox;
    ElojegyLst->setObjectName("ElojegyLst");
    for (const tKottaListEntry &e : ElojegyEntries())
        ElojegyLst->addItem(QString::fromUtf8(e.Caption));
    ElojegyLst->setCurrentText("- - - -");
    r4->addWidget(Caption("&Előjegyzés:", ElojegyLst));
    r4->addWidget(ElojegyLst);
    r4->addStretch(1);

    QHBoxLayout *r5 = row();
    r5->addWidget(Caption("Metrum:"));
    add(r5, {"U44Btn", "U24Btn", "U34Btn", "U38Btn", "U68Btn", "U22Btn", "U32Btn", "U54Btn", "U64Btn"});
    VonalCB = new QComboBox;
    VonalCB->setObjectName("VonalCB");
    for (const char *n : {"1", "2", "3", "4", "5"})
        VonalCB->addItem(n);
    // Index 4 is the fifth entry; Load and VonalCBSelect map index i to i + 1 staff lines.
    VonalCB->setCurrentIndex(4);
    r5->addWidget(Caption("Kotta&vonalak:", VonalCB));
    r5->addWidget(VonalCB);
    r5->addStretch(1);

    QHBoxLayout *r6 = row();
    UndoBtn = button("UndoBtn");
    RedoBtn = button("RedoBtn");
    CutBtn = button("CutBtn");
    CopyBtn = button("CopyBtn");
    PasteBtn = button("PasteBtn");
    for (QToolButton *b : {UndoBtn, RedoBtn, CutBtn, CopyBtn, PasteBtn})
        r6->addWidget(b);
    r6->addStretch(1);
    auto *ok = new QPushButton("&OK");
    ok->setObjectName("OKBtn");
    ok->setDefault(true);
    // OK and Cancel take no focus, so a click on them leaves the keyboard focus in the editor.
    ok->setFocusPolicy(Qt::NoFocus);
    auto *cancel = new QPushButton("Még&sem");
    cancel->setObjectName("CancelBtn");
    cancel->setFocusPolicy(Qt::NoFocus);
    r6->addWidget(ok);
    r6->addWidget(cancel);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    connect(ElojegyLst, &QComboBox::activated, this, [this](int i) { ElojegyLstSelect(i); });
    connect(KeyCB, &QComboBox::activated, this, [this](int i) { KeyCBSelect(i); });
    connect(VonalCB, &QComboBox::activated, this, [this](int i) { VonalCBSelect(i); });
    UndoBtn->setEnabled(false);
    RedoBtn->setEnabled(false);
}

bool tKottaForm::Execute(std::string &line, const QFont &font)
{
    Load(line, font);
    if (RunDialog(*this) != QDialog::Accepted)
        return false;
    line = Line();
    return true;
}

void tKottaForm::Load(const std::string &line, const QFont &font)
{
    // Activating the layout first gives DrawBox its real height before the window is shown, and
    // SetFont needs that height.
    layout()->activate();
    m_font = font;
    m_editor.SetFont(font, DrawBox->height());
    m_editor.Load(line);
    ResizeBitmap();
    VonalCB->setCurrentIndex(m_editor.State().LineCount - 1);
}

// ---- Lifecycle and sizes ----------------------------------------------------------------------------------------

void tKottaForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void tKottaForm::hideEvent(QHideEvent *event)
{
    FormHide();
    QDialog::hideEvent(event);
}

void tKottaForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

void tKottaForm::FormShow()
{
    // Both caret flags start true so the caret is visible at once; focus goes to the scroll panel
    // so keys reach the editor.
    m_editor.Show();
    m_caretShown = true;
    m_caretDrawn = true;
    CaretTmr->start();
    ScrollPanel->setFocus();
    Sync();
}

void tKottaForm::FormHide()
{
    m_caretShown = false;
    CaretTmr->stop();
}

void tKottaForm::FormResize()
{
    // A burst of resize events queues only one ResizeWork, which runs from the event loop after
    // the layout has given DrawBox its new size.
    if (m_resizeQueued)
        return;
    m_resizeQueued = true;
    QMetaObject::invokeMethod(this, [this] { ResizeWork(1); }, Qt::QueuedConnection);
}

// Runs after the layout has settled; when the drawing area still changes under it, it runs again, a few times
// at most, so that a layout that never settles cannot keep the loop busy.
void tKottaForm::ResizeWork(int attempt)
{
    m_resizeQueued = false;
    m_editor.SetFont(m_font, DrawBox->height());
    m_editor.LayoutItems();
    ResizeBitmap();
    m_editor.RefreshCaret();
    Sync();
    // Example: if round 1 leaves a 300-pixel bitmap under a 320-pixel box, rounds 2 and 3 follow.
    // After the third, nothing more is queued even if the heights still differ.
    if (m_bitmap.height() != DrawBox->height() && attempt < MaxResizeRounds) {
        m_resizeQueued = true;
        QMetaObject::invokeMethod(this, [this, attempt] { ResizeWork(attempt + 1); }, Qt::QueuedConnection);
    }
}

void tKottaForm::ScrollPanelResize()
{
    ResizeBitmap();
}

void tKottaForm::ResizeBitmap()
{
    const QSize size = m_editor.BitmapSize(DrawBox->size());
    // An unchanged size keeps the bitmap and its drawing; an empty size, as before the layout has
    // run, is ignored.
    if (size == m_bitmap.size() || size.isEmpty())
        return;
    m_bitmap = QImage(size, QImage::Format_RGB32);
    // A new image has no content, so the editor must render it on the next paint.
    m_editor.RedrawPending = true;
    const int area = DrawBox->width();
    // Example: a 1500-pixel bitmap in an 800-pixel box gives a range of 0 to 700 with a page of
    // 800. A bitmap no wider than the box gives 0 to 0, so nothing scrolls.
    if (size.width() > area) {
        HScrollBar->setRange(0, size.width() - area);
        HScrollBar->setPageStep(area);
    } else {
        HScrollBar->setRange(0, 0);
        HScrollBar->setPageStep(1);
    }
    DrawBox->update();
}

int tKottaForm::ScrollPos() const { return HScrollBar->value(); }

void tKottaForm::HScrollBarChange(int position)
{
    // The limit uses the same formula as ResizeBitmap's range and is 0 when the bitmap fits.
    const int limit = std::max(0, m_bitmap.width() - DrawBox->width());
    if (position > limit)
        HScrollBar->setValue(limit);
    DrawBox->update();
}

void tKottaForm::Sync()
{
    ResizeBitmap();
    const tKottaEdState &st = m_editor.State();
    // The new position is what ScrollForCaret gives for the caret's bitmap x, the current
    // position, the visible width and the bitmap width.
    HScrollBar->setValue(ScrollForCaret(st.CaretX, ScrollPos(), DrawBox->width(), m_bitmap.width()));
    UndoBtn->setEnabled(m_editor.CanUndo());
    RedoBtn->setEnabled(m_editor.CanRedo());
    m_caretDrawn = true; // a moved caret shows at once
    DrawBox->update();
}

// ---- Drawing ------------------------------------------------------------------------------------------------------

void tKottaForm::DrawBoxPaint()
{
    QPainter painter(DrawBox);
    // The white fill covers any part of the box the bitmap does not reach.
    painter.fillRect(DrawBox->rect(), Qt::white);
    if (m_bitmap.isNull())
        return;
    if (m_editor.RedrawPending)
        m_editor.Render(m_bitmap);
    const int scroll = ScrollPos();
    painter.drawImage(-scroll, 0, m_bitmap);
    if (!m_caretShown || !m_caretDrawn)
        return;
    // The caret: two pixel columns over the active row, inverted.
    const int h = m_editor.LineUnit();
    const tKottaEdState &st = m_editor.State();
    // With h as the line unit, the caret spans y from 2h to 3h when the text row is active, else 0
    // to 2h. Its x is the caret's bitmap x less the scroll position.
    const QRect caret = st.TextRowActive ? QRect(st.CaretX - scroll, 2 * h, 2, h) : QRect(st.CaretX - scroll, 0, 2, 2 * h);
    // NotDestination inverts the pixels under the rectangle, so the caret shows over both black
    // marks and white background.
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.fillRect(caret, Qt::black);
}

void tKottaForm::CaretTmrTimer()
{
    if (m_caretShown) {
        m_caretDrawn = !m_caretDrawn;
        DrawBox->update();
    }
    // These buttons are set only here on each tick, not in Sync, so their state can lag a change
    // by one timer interval.
    const bool copyable = m_editor.SelectionHasNotation();
    CutBtn->setEnabled(copyable);
    CopyBtn->setEnabled(copyable);
    PasteBtn->setEnabled(m_clipboard.HasNotation());
}

// ---- Input ---------------------------------------------------------------------------------------------------------

void tKottaForm::DrawBoxMouseDown(QMouseEvent &event)
{
    // Only a plain left click is taken; adding the scroll position turns the box x into a bitmap
    // x.
    if (event.buttons() != Qt::LeftButton || event.modifiers() != Qt::NoModifier)
        return;
    ScrollPanel->setFocus();
    m_editor.MouseDown(int(event.position().x()) + ScrollPos(), int(event.position().y()));
    Sync();
}

void tKottaForm::DrawBoxMouseMove(QMouseEvent &event)
{
    if (event.buttons() != Qt::LeftButton)
        return;
    // A drag passes only x; its vertical position is not used.
    m_editor.MouseMove(int(event.position().x()) + ScrollPos());
    Sync();
}

bool tKottaForm::eventFilter(QObject *watched, QEvent *event)
{
    // Only presses on this window's widgets while it is visible are taken; releases and other
    // windows' events pass untouched.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (widget->window() != this || !isVisible())
        return false;
    // A key travels from the focus widget up to the window; only its first receiver counts.
    QWidget *focus = QApplication::focusWidget();
    // When focus is outside this window, only events sent to the dialog itself count. Returning
    // true stops the key going further.
    if (widget != (focus && focus->window() == this ? focus : this))
        return false;
    return FormKeyDown(static_cast<QKeyEvent &>(*event));
}

bool tKottaForm::FormKeyDown(QKeyEvent &event)
{
    const tKeyPress press = TranslateKeyEvent(event);
    // While the list has focus, every other key returns false, so the list keeps its own keyboard
    // navigation.
    if (ElojegyLst->hasFocus()) {
        // Enter inserts the chosen key signature; going on to the dialog it would close the window as OK.
        if (press.Key == VK::Return) {
            ElojegyLstSelect(ElojegyLst->currentIndex());
            return true;
        }
        // Esc counts only with no modifier state; it returns focus to the editor and is consumed.
        const bool plainEsc = press.Key == VK::Escape && press.Shift == tShiftState{};
        if (plainEsc)
            ScrollPanel->setFocus();
        return plainEsc;
    }
    // Keys the editor handles come first; only unhandled ones are looked up as shortcuts, and a
    // still unclaimed key goes on to its widget.
    if (m_editor.KeyDown(press)) {
        Sync();
        return true;
    }
    // A shortcut does what a click on its button does, whether or not the timer has enabled the button yet.
    if (const tKottaButton *b = KottaShortcut(press)) {
        CommandBtnClick(b->Cmd);
        return true;
    }
    return false;
}

void tKottaForm::CommandBtnClick(const tKottaCmd &cmd)
{
    m_editor.Run(cmd);
    Sync();
}

void tKottaForm::ElojegyLstSelect(int index)
{
    const auto &entries = ElojegyEntries();
    // An out-of-range index or an entry with an empty token inserts nothing; focus goes back to
    // the editor in every case.
    if (index >= 0 && index < int(entries.size()) && *entries[index].Token) {
        m_editor.InsertAtCaret(entries[index].Token);
        Sync();
    }
    ScrollPanel->setFocus();
}

void tKottaForm::KeyCBSelect(int index)
{
    const auto &entries = KeyCBEntries();
    if (index < 0 || index >= int(entries.size()))
        return;
    m_editor.InsertAtCaret(entries[index].Token);
    Sync();
}

void tKottaForm::VonalCBSelect(int index)
{
    // Index 0 to 4 gives 1 to 5 staff lines; only a repaint follows, not a full Sync.
    m_editor.SetLineCount(index + 1);
    DrawBox->update();
    ScrollPanel->setFocus();
}
