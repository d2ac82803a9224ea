/*
 * Hosts the song-text editor dialog: name fields, a toolbar, and a self-painted edit box with
 * scroll bars over a tEditorLogic model (m_logic) that holds the lines, caret, selection, undo and
 * clipboard. Key, mouse and toolbar input becomes calls on m_logic, and the model is built with
 * the form itself, whose TextWidth, BoxWidth, BoxHeight, SmallChange and Repaint let it measure
 * and redraw. Each line is painted by walking its bytes: style codes change the font, slur codes
 * mark arcs, and chord and notation blocks are drawn as framed marks. Execute loads a tLiteralBase
 * with its markup decoded, runs the dialog and stores normalised lines back on OK. File-level
 * globals keep the window place, position and song name between dialogs.
 */
#include "editors/uEditorForm.h"

#include "core/uControlBase.h"
#include "core/uRoutines.h"
#include "display/uCaret.h"
#include "display/uKottazoGlyphs.h"
#include "editors/uAkkordForm.h"
#include "editors/uKottaEditor.h"
#include "editors/uSymbolForm.h"
#include "platform/gui/uDialogRunner.h"
#include "platform/uUiServices.h"
#include "store/uAkkord.h"
#include "store/uAkkordDraw.h"
#include "store/uMarkup.h"
#include "store/uTxTar.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

namespace {

// Point size of the edit font.
constexpr int EditFontSize = 20;
constexpr int MinWidth = 535;
constexpr int MinHeight = 317;
// Period in milliseconds of the timer that refreshes the toolbar state.
constexpr int StyleTmrMs = 100;

// The byte that opens an encoded chord of AkkordCodeLen bytes.
constexpr unsigned char AkkordMark = static_cast<unsigned char>(tEditCode::Akkord);
// A notation block runs from the KottaStart byte through the next KottaEnd byte, and DrawLine
// treats it as one mark.
constexpr char TAB = EditByte(tEditCode::KottaStart);
constexpr char LF = EditByte(tEditCode::KottaEnd);

// Kept between dialogs: the geometry and maximised state saved when a form is destroyed, the song
// name from the last stored verse, and the position EditLiteral moves the next form to.
tEditorPlace g_place;
std::string g_songName;
int g_left = 0;
int g_top = 0;

unsigned char U(char c)
{
    // Bytes are compared as unsigned, so codes of 128 and above compare correctly against
    // AkkordMark and against 32.
    return static_cast<unsigned char>(c);
}

// The style a code byte sets, as a font change; false for every other byte.
bool ApplyStyleCode(char code, QFont &font, int &slurStart, bool &slurEnd, int x)
{
    // x is the current pen position in the line. SlurStart records that position, and SlurEnd only
    // raises a flag, leaving the caller to draw the arc.
    switch (static_cast<tEditCode>(U(code))) {
    case tEditCode::BoldOff: font.setBold(false); return true;
    case tEditCode::BoldOn: font.setBold(true); return true;
    case tEditCode::ItalicOff: font.setItalic(false); return true;
    case tEditCode::ItalicOn: font.setItalic(true); return true;
    case tEditCode::UnderlineOff: font.setUnderline(false); return true;
    case tEditCode::UnderlineOn: font.setUnderline(true); return true;
    case tEditCode::StrikeOff: font.setStrikeOut(false); return true;
    case tEditCode::StrikeOn: font.setStrikeOut(true); return true;
    case tEditCode::SlurStart: slurStart = x; return true;
    case tEditCode::SlurEnd: slurEnd = true; return true;
    default: return false;
    }
}

QRect ToQRect(const tRect &r)
{
    // tRect's Right and Bottom lie one past the last pixel while QRect's are inclusive, hence the
    // -1 here and the +1 in FromQRect: Left 10 and Right 110 give a QRect 100 pixels wide.
    return QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1));
}

tRect FromQRect(const QRect &r)
{
    return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

} // namespace

tEditorPlace &EditorPlace()
{
    return g_place;
}

const std::string &EditedSongName()
{
    return g_songName;
}

bool EditLiteral(tLiteralBase &item, const std::string &fontName)
{
    // Each call builds a new form; its destructor saves the geometry into g_place.
    tEditorForm form;
    form.SetEditFont(fontName);
    // A maximised window keeps its place; moving it would end the maximised state.
    if (g_left > 0 && g_top > 0 && !form.isMaximized())
        form.move(g_left, g_top);
    const bool ok = form.Execute(item);
    // The position is remembered whether the dialog was accepted or cancelled.
    g_left = form.x();
    g_top = form.y();
    return ok;
}

// ---- creation

tEditorForm::tEditorForm(QWidget *parent)
    : QDialog(parent), m_clipboard(QApplication::clipboard()), m_logic(*this, m_clipboard)
{
    // m_logic is already built from the initializer list when the widgets are made.
    FormCreate();
}

tEditorForm::~tEditorForm()
{
    FormDestroy();
}

void tEditorForm::FormCreate()
{
    setObjectName("EditorForm");
    setWindowTitle("Énekszöveg szerkesztése");
    setMinimumSize(MinWidth, MinHeight);
    // Rows from top to bottom: name fields, toolbar, edit panel, then the button row.
    auto *rows = new QVBoxLayout(this);

    auto *names = new QHBoxLayout;
    NamLbl = new QLabel("Ének &neve:", this);
    NamLbl->setObjectName("NamLbl");
    NamEd = new QLineEdit(this);
    NamEd->setObjectName("NamEd");
    NamLbl->setBuddy(NamEd);
    VsNamLbl = new QLabel("&Versszak neve:", this);
    VsNamLbl->setObjectName("VsNamLbl");
    VsNamEd = new QLineEdit(this);
    VsNamEd->setObjectName("VsNamEd");
    VsNamEd->setMaximumWidth(90);
    VsNamLbl->setBuddy(VsNamEd);
    names->addWidget(NamLbl);
    names->addWidget(NamEd, 1);
    names->addWidget(VsNamLbl);
    names->addWidget(VsNamEd);
    rows->addLayout(names);

    auto *bar = new QHBoxLayout;
    bar->setSpacing(2);
    CreateToolbar(bar);
    rows->addLayout(bar);

    CreateEditPanel();
    rows->addWidget(EditPanel, 1);

    // The row's OK and Cancel buttons, with a custom text on Cancel.
    const tDialogButtons buttons = CreateDialogButtons(*this, "Még&sem");
    OkBtn = buttons.OkBtn;
    CancelBtn = buttons.CancelBtn;
    // Enter belongs to the edit box: it splits the line and never presses OK.
    OkBtn->setAutoDefault(false);
    CancelBtn->setAutoDefault(false);
    // OK accepts the dialog, which lets Execute store the lines.
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    rows->addLayout(buttons.Row);

    StyleTmr = new QTimer(this);
    StyleTmr->setObjectName("StyleTmr");
    // The timer ticks only while it runs; FormShow starts it and FormDestroy stops it.
    StyleTmr->setInterval(StyleTmrMs);
    connect(StyleTmr, &QTimer::timeout, this, [this] { StyleTmrTimer(); });

    QClipboard *clipboard = QApplication::clipboard();
    auto readClipboard = [this, clipboard] {
        const QMimeData *data = clipboard->mimeData();
        // Paste is offered for plain text or RTF. The flag is read once now and again on each
        // clipboard change, and StyleTmrTimer copies it to PasteBtn.
        m_canPaste = data && (data->hasText() || data->hasFormat(RTFMimeType));
    };
    readClipboard();
    connect(clipboard, &QClipboard::dataChanged, this, readClipboard);
    // While the edit box has focus, switching the application in or out shows or hides the caret
    // in the same way a focus change does.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (!EditBox->hasFocus())
            return;
        state == Qt::ApplicationActive ? EditBoxEnter() : EditBoxExit();
    });

    resize(MinWidth, MinHeight);
    // Saved geometry is applied only when it is a non-empty rectangle; until one is saved the
    // minimum size stands.
    if (g_place.Rect.Right > g_place.Rect.Left && g_place.Rect.Bottom > g_place.Rect.Top)
        setGeometry(ToQRect(g_place.Rect));
    if (g_place.Max)
        setWindowState(windowState() | Qt::WindowMaximized);
    // Sets a line height before any text is loaded; EditLiteral then replaces the font.
    SetEditFont(font().family().toStdString());
}

QToolButton *tEditorForm::ToolButton(const char *name, const QString &text, const QString &hint)
{
    auto *button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(hint);
    // Clicking a tool button leaves the keyboard focus in the edit box.
    button->setFocusPolicy(Qt::NoFocus);
    button->setMinimumSize(30, 30);
    return button;
}

void tEditorForm::CreateToolbar(QHBoxLayout *bar)
{
    BoldBtn = ToolButton("BoldBtn", "F", "Félkövér (Ctrl+B)");
    ItalBtn = ToolButton("ItalBtn", "D", "Dőlt (Ctrl+I)");
    UlBtn = ToolButton("UlBtn", "A", "Aláhúzott (Ctrl+U)");
    SoBtn = ToolButton("SoBtn", "Á", "Áthúzott (Ctrl+H)");
    ArcBtn = ToolButton("ArcBtn", "⌒", "Kötőív (Ctrl+T)");
    QFont f = BoldBtn->font();
    f.setBold(true);
    BoldBtn->setFont(f);
    f.setBold(false);
    f.setItalic(true);
    ItalBtn->setFont(f);
    f.setItalic(false);
    f.setUnderline(true);
    UlBtn->setFont(f);
    f.setUnderline(false);
    f.setStrikeOut(true);
    SoBtn->setFont(f);
    // StyleTmrTimer and StyleBtnClick use the index as the tEditStyle number, so this order must
    // follow tEditStyle's values rather than the toolbar order.
    m_styleBtn = {BoldBtn, ItalBtn, UlBtn, ArcBtn, SoBtn};
    for (int style = 0; style < EditStyleCount; ++style) {
        QToolButton *button = m_styleBtn[style];
        button->setCheckable(true);
        // Each button carries its style index into the handler.
        connect(button, &QToolButton::clicked, this, [this, style, button] { StyleBtnClick(style, button); });
    }

    SpaceBtn = ToolButton("SpaceBtn", "␣", "Nem-törhető szóköz (Ctrl+space)");
    NBHyphBtn = ToolButton("NBHyphBtn", "‑", "Nem-törhető kötőjel (Ctrl+Shift+ – )");
    CHyphBtn = ToolButton("CHyphBtn", "¬", "Feltételes kötőjel (Ctrl+ – )");
    PriorBtn = ToolButton("PriorBtn", "↲", "Sortörési javaslat (Ctrl+ ENTER)");
    const std::pair<QToolButton *, tEditCode> codeButtons[] = {{SpaceBtn, tEditCode::NbSpace},
                                                               {NBHyphBtn, tEditCode::NbHyphen},
                                                               {CHyphBtn, tEditCode::SoftHyphen},
                                                               {PriorBtn, tEditCode::BreakHint}};
    for (const auto &[button, code] : codeButtons)
        connect(button, &QToolButton::clicked, this, [this, byte = EditByte(code)] { InsertCode(byte); });

    UndoBtn = ToolButton("UndoBtn", "↶", "Vissza (Ctrl+Z)");
    RedoBtn = ToolButton("RedoBtn", "↷", "Mégis (Ctrl+R)");
    // StyleTmrTimer enables these buttons once the model has something to undo or redo.
    UndoBtn->setEnabled(false);
    RedoBtn->setEnabled(false);
    connect(UndoBtn, &QToolButton::clicked, this, [this] { m_logic.Undo(); });
    connect(RedoBtn, &QToolButton::clicked, this, [this] { m_logic.Redo(); });
    CutBtn = ToolButton("CutBtn", "✂", "Kivág (Ctrl+X)");
    CopyBtn = ToolButton("CopyBtn", "❐", "Másol (Ctrl+C)");
    PasteBtn = ToolButton("PasteBtn", "⇩", "Beilleszt (Ctrl+V)");
    connect(CutBtn, &QToolButton::clicked, this, [this] { CutBtnClick(); });
    // Copying changes no text, so only the style timer is restarted.
    connect(CopyBtn, &QToolButton::clicked, this, [this] {
        m_logic.CopyToClipboard();
        RestartStyleTimer();
    });
    connect(PasteBtn, &QToolButton::clicked, this, [this] { m_logic.PasteFromClipboard(); });

    SymbBtn = ToolButton("SymbBtn", "Ω", "Szimbólumok (Ctrl+S) vagy Ctrl+1..9");
    AkkordBtn = ToolButton("AkkordBtn", "C⁷", "Gitárakkordok (Ctrl+G)");
    KottaBtn = ToolButton("KottaBtn", "", "Kotta (Ctrl+K)");
    constexpr int IconSize = 22;
    // The clef icon is as wide as the notation mark is at 22 pixels high.
    QPixmap clef(KottaMarkWidth(IconSize), IconSize);
    clef.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished with the pixmap before the
        // pixmap becomes an icon.
        QPainter painter(&clef);
        DrawKottaMark(painter, 0, 0, IconSize);
    }
    KottaBtn->setIcon(QIcon(clef));
    connect(SymbBtn, &QToolButton::clicked, this, [this] { SymbBtnClick(); });
    connect(AkkordBtn, &QToolButton::clicked, this, [this] { AkkordBtnClick(); });
    connect(KottaBtn, &QToolButton::clicked, this, [this] { KottaBtnClick(); });

    const std::initializer_list<std::initializer_list<QToolButton *>> groups = {
        {BoldBtn, ItalBtn, UlBtn, SoBtn, ArcBtn},
        {SpaceBtn, NBHyphBtn, CHyphBtn, PriorBtn},
        {UndoBtn, RedoBtn, CutBtn, CopyBtn, PasteBtn},
        {SymbBtn, AkkordBtn, KottaBtn}};
    // Each group is followed by a 10-pixel gap, and a stretch keeps the buttons packed to the
    // left.
    for (const auto &group : groups) {
        for (QToolButton *button : group)
            bar->addWidget(button);
        bar->addSpacing(10);
    }
    bar->addStretch(1);
}

void tEditorForm::CreateEditPanel()
{
    EditPanel = new QFrame(this);
    EditPanel->setObjectName("EditPanel");
    static_cast<QFrame *>(EditPanel)->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(EditPanel);
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(0);
    // The edit box sits in the grid's top-left cell, with the vertical bar to its right and the
    // horizontal bar below it.
    EditBox = new tControlBase(EditPanel);
    EditBox->setObjectName("EditBox");
    EditBox->setCursor(Qt::IBeamCursor);
    EditBox->setAttribute(Qt::WA_InputMethodEnabled);
    HScrollBar = new QScrollBar(Qt::Horizontal, EditPanel);
    HScrollBar->setObjectName("HScrollBar");
    VScrollBar = new QScrollBar(Qt::Vertical, EditPanel);
    VScrollBar->setObjectName("VScrollBar");
    grid->addWidget(EditBox, 0, 0);
    grid->addWidget(VScrollBar, 0, 1);
    grid->addWidget(HScrollBar, 1, 0);

    // The caret is drawn over the edit box, 2 pixels wide.
    m_caret = std::make_unique<tCaret>(EditBox);
    m_caret->SetWidth(2);
    // The edit box only forwards its events; each handler here turns them into calls on m_logic.
    EditBox->OnPaint = [this](const QRect &) { EditBoxPaint(); };
    EditBox->OnKeyDown = [this](int key, Qt::KeyboardModifiers mods) { return EditBoxKeyDown(key, mods); };
    EditBox->OnKeyPress = [this](const std::string &utf8) { return EditBoxUTF8KeyPress(utf8); };
    EditBox->OnMouseDown = [this](QMouseEvent &e) { EditBoxMouseDown(e); };
    EditBox->OnMouseMove = [this](QMouseEvent &e) { EditBoxMouseMove(e); };
    EditBox->OnDblClick = [this] { EditBoxDblClick(); };
    EditBox->OnMouseWheel = [this](int delta, Qt::KeyboardModifiers) { EditBoxMouseWheel(delta); };
    EditBox->OnEnter = [this] { EditBoxEnter(); };
    EditBox->OnExit = [this] { EditBoxExit(); };
    // A moved scroll bar hands its value to the model and repaints. SyncScrollBars blocks these
    // signals when the model scrolls, so the two never feed each other in a loop.
    auto scrolled = [this] {
        m_logic.SetScrollPos(HScrollBar->value(), VScrollBar->value());
        EditBox->update();
    };
    connect(HScrollBar, &QScrollBar::valueChanged, this, scrolled);
    connect(VScrollBar, &QScrollBar::valueChanged, this, scrolled);
}

void tEditorForm::SetEditFont(const std::string &fontName)
{
    m_font = QFont(QStr(fontName), EditFontSize);
    // Chord widths depend on the font, so the cache is emptied whenever the font changes.
    m_akkordWidths.clear();
    EditBox->setFont(m_font);
    MeasureLineHeight();
}

void tEditorForm::MeasureLineHeight()
{
    // The height of "Áy" as text is measured: the font's whole height, accents and descenders included.
    m_lineHeight = std::max(1, QFontMetrics(m_font).height());
    // The caret is kept as tall as a line.
    m_caret->SetHeight(m_lineHeight);
}

void tEditorForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The line height and scroll ranges are measured again once the window has its real size.
    FormShow();
}

void tEditorForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Scroll ranges depend on the box size, so every resize recomputes them.
    UpdateScrollBars();
}

void tEditorForm::FormShow()
{
    MeasureLineHeight();
    UpdateScrollBars();
    StyleTmr->start();
    EditBox->setFocus();
}

void tEditorForm::FormDestroy()
{
    StyleTmr->stop();
    // For a maximised window the normal geometry is saved, so the next form first takes that
    // rectangle and then maximises.
    const bool maximised = isMaximized();
    g_place.Max = maximised;
    g_place.Rect = FromQRect(maximised ? normalGeometry() : geometry());
    // Hidden while the caret still lives: hiding takes the focus from the edit box, which tells the caret.
    hide();
}

// ---- lines in and out

bool tEditorForm::Execute(tLiteralBase &item)
{
    Load(item);
    if (RunDialog(*this) != QDialog::Accepted)
        return false;
    Store(item);
    return true;
}

void tEditorForm::Load(const tLiteralBase &item)
{
    // For a verse the name field shows the owning song's name, or stays empty when there is no
    // song; any other item shows its title.
    const auto *verse = dynamic_cast<const tVersszak *>(&item);
    NamEd->setText(QStr(verse ? (verse->Song ? verse->Song->Name : std::string()) : item.Title()));
    VsNamEd->setText(verse ? QStr(verse->Name) : QString());
    // The verse-name field is shown only for verses.
    VsNamLbl->setVisible(verse != nullptr);
    VsNamEd->setVisible(verse != nullptr);
    std::vector<std::string> lines;
    lines.reserve(item.Lines.size());
    for (const std::string_view line : item.Lines)
        lines.push_back(DecodeMarkup(std::string(line)));
    m_logic.SetLines(std::move(lines));
    // The next focus of the edit box moves the caret to the start of the text.
    m_focusedOnce = false;
    UpdateScrollBars();
    EditBox->update();
}

void tEditorForm::Store(tLiteralBase &item)
{
    if (auto *verse = dynamic_cast<tVersszak *>(&item)) {
        // For a verse the name field goes only into g_songName, not into the verse; SaveOriginal
        // is called before the verse name changes.
        g_songName = StdStr(NamEd->text());
        verse->SaveOriginal();
        verse->Name = StdStr(VsNamEd->text());
    } else {
        item.Name = StdStr(NamEd->text());
    }
    item.Lines.clear();
    for (int i = 0; i < m_logic.LineCount(); ++i) {
        // Each line is normalised in the model before it is read out and converted for storage.
        m_logic.NormalizeLine(i);
        item.Lines.push_back(StoredEditLine(m_logic.GetLine(i)));
    }
    item.DropTrailingEmptyLines();
}

// ---- the view of the model

int tEditorForm::TextWidth(const std::string &line, int offset) const
{
    // A null painter only measures. lineIndex -1 turns selection handling off, and offset limits
    // how many bytes are measured.
    return DrawLine(nullptr, -1, line, 0, offset);
}

int tEditorForm::SmallChange() const
{
    // The horizontal single step is the width of an 'x' in the edit font, at least 1 pixel.
    return std::max(1, QFontMetrics(m_font).horizontalAdvance('x'));
}

int tEditorForm::BoxWidth() const
{
    return EditBox->width();
}

int tEditorForm::BoxHeight() const
{
    return EditBox->height();
}

void tEditorForm::Repaint()
{
    SyncScrollBars();
    EditBox->update();
}

void tEditorForm::SyncScrollBars()
{
    // Blocked so that setting ranges and values does not call back into SetScrollPos.
    const QSignalBlocker h(HScrollBar);
    const QSignalBlocker v(VScrollBar);
    // A maximum is only ever raised here, when the model has scrolled past it, so that setValue
    // below is not clamped.
    HScrollBar->setMaximum(std::max(HScrollBar->maximum(), m_logic.HScrollPos()));
    VScrollBar->setMaximum(std::max(VScrollBar->maximum(), m_logic.VScrollPos()));
    HScrollBar->setValue(m_logic.HScrollPos());
    VScrollBar->setValue(m_logic.VScrollPos());
}

void tEditorForm::UpdateScrollBars()
{
    const int h = m_lineHeight;
    // How many whole lines fit in the box.
    const int fit = BoxHeight() / h;
    const QSignalBlocker hb(HScrollBar);
    const QSignalBlocker vb(VScrollBar);
    // The vertical range is in pixels: the lines that do not fit plus two spare lines. 30 lines
    // with a line height of 30 in a 300-pixel box (fit 10) give (30 - 10 + 2) * 30 = 660.
    VScrollBar->setMaximum(std::max(0, (m_logic.LineCount() - fit + 2) * h));
    VScrollBar->setSingleStep(h);
    VScrollBar->setPageStep(std::max(1, fit * h));
    int widest = 0;
    for (const std::string &line : m_logic.Lines())
        widest = std::max(widest, TextWidth(line, static_cast<int>(line.size())));
    // The horizontal range is the widest line plus the vertical bar's width and a 10-pixel margin,
    // minus the box width, and never below 0.
    HScrollBar->setMaximum(std::max(0, widest + VScrollBar->width() - BoxWidth() + 10));
    HScrollBar->setSingleStep(SmallChange());
    HScrollBar->setPageStep(std::max(1, BoxWidth()));
    SyncScrollBars();
}

void tEditorForm::RestartStyleTimer()
{
    // Restarting postpones the next refresh by a full interval. A stopped timer, as before the
    // dialog is shown, stays stopped.
    if (StyleTmr->isActive())
        StyleTmr->start();
}

void tEditorForm::StyleTmrTimer()
{
    // Button states are read from the model on every tick, not tracked as clicks happen.
    const uint32_t flags = m_logic.SelectionStyle();
    for (int style = 0; style < EditStyleCount; ++style) {
        QToolButton *button = m_styleBtn[style];
        // Blocked so that these changes made by the code emit no signals.
        const QSignalBlocker block(button);
        button->setChecked(flags & StyleFlag(static_cast<tEditStyle>(style)));
        button->setAutoRaise(flags & StyleMark(static_cast<tEditStyle>(style)));
    }
    // Underline, strike-out and slur share one group: at most one of them shows pressed.
    bool groupDown = false;
    for (QToolButton *button : {UlBtn, SoBtn, ArcBtn}) {
        const QSignalBlocker block(button);
        // The first checked button in the order Ul, So, Arc stays checked and the later ones are
        // cleared: with underline and slur both set, only UlBtn shows pressed.
        button->setChecked(button->isChecked() && !groupDown);
        groupDown = groupDown || button->isChecked();
    }
    UndoBtn->setEnabled(m_logic.CanUndo());
    RedoBtn->setEnabled(m_logic.CanRedo());
    CutBtn->setEnabled(!m_logic.SelectionEmpty());
    CopyBtn->setEnabled(!m_logic.SelectionEmpty());
    PasteBtn->setEnabled(m_canPaste);
}

// ---- keys

bool tEditorForm::EditBoxKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // Only these four modifiers count, so keypad or other modifier bits do not change how a key is
    // handled.
    const Qt::KeyboardModifiers mods = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier |
                                                    Qt::MetaModifier);
    // Alt or Meta combinations are left unhandled for the edit box to pass on.
    if (mods & (Qt::AltModifier | Qt::MetaModifier))
        return false;
    const bool shift = mods & Qt::ShiftModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    if (ctrl)
        return CtrlKeyDown(key, shift);
    tEditorLogic &ed = m_logic;
    const tEditPos caret = ed.Caret();
    // A page is the number of whole lines that fit, at least 1.
    const int pageLines = std::max(1, BoxHeight() / m_lineHeight);
    switch (key) {
    case Qt::Key_Up: ed.LineUp(shift); return true;
    case Qt::Key_Down: ed.LineDown(shift); return true;
    case Qt::Key_Left: ed.CaretLeft(shift); return true;
    case Qt::Key_Right: ed.CaretRight(shift); return true;
    case Qt::Key_Home: ed.SetCaret(0, caret.Line, shift); return true;
    case Qt::Key_End: ed.SetCaret(static_cast<int>(ed.GetLine(caret.Line).size()), caret.Line, shift); return true;
    // Page Up and Page Down jump pageLines lines to column 0; the target line may fall below 0 or
    // past the end and is passed to SetCaret as it is.
    case Qt::Key_PageUp: ed.SetCaret(0, caret.Line - pageLines, shift); return true;
    case Qt::Key_PageDown: ed.SetCaret(0, caret.Line + pageLines, shift); return true;
    default: break;
    }
    // Other keys held with Shift are left unhandled, so shifted characters arrive through the
    // key-press handler.
    if (shift)
        return false;
    switch (key) {
    case Qt::Key_Backspace:
        // With no selection, Backspace first extends the selection one step to the left and then
        // deletes it; at the very start of the text it does nothing.
        if (ed.SelectionEmpty()) {
            if (caret == tEditPos{0, 0})
                return true;
            ed.CaretLeft(true);
        }
        ed.DeleteSelection();
        return true;
    case Qt::Key_Delete:
        if (ed.SelectionEmpty()) {
            // A caret past the last line has nothing after it to delete.
            if (caret.Line >= ed.LineCount())
                return true;
            ed.CaretRight(true);
        }
        ed.DeleteSelection();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ed.SplitLine();
        return true;
    default:
        return false;
    }
}

bool tEditorForm::CtrlKeyDown(int key, bool shift)
{
    tEditorLogic &ed = m_logic;
    // Ctrl+minus inserts a soft hyphen and Ctrl+Shift+minus a non-breaking hyphen; the underscore
    // key is accepted too, since Shift+minus may be reported as underscore.
    if (key == Qt::Key_Minus || key == Qt::Key_Underscore) {
        InsertCode(EditByte(shift ? tEditCode::NbHyphen : tEditCode::SoftHyphen));
        return true;
    }
    if (key >= Qt::Key_1 && key <= Qt::Key_9 && !shift) {
        // Ctrl+1 to Ctrl+9 insert the quick symbol with that number, counted from 1.
        InsertQuickSymbol(key - Qt::Key_1 + 1);
        return true;
    }
    switch (key) {
    case Qt::Key_Left: ed.WordLeft(shift); return true;
    case Qt::Key_Right: ed.WordRight(shift); return true;
    case Qt::Key_Home: ed.SetCaret(0, 0, shift); return true;
    // Ctrl+End goes to column 0 of line LineCount, one past the last line.
    case Qt::Key_End: ed.SetCaret(0, ed.LineCount(), shift); return true;
    default: break;
    }
    if (shift)
        return false;
    const struct {
        int key;
        tEditStyle style;
    } styleKeys[] = {{Qt::Key_B, tEditStyle::Bold},
                     {Qt::Key_I, tEditStyle::Italic},
                     {Qt::Key_U, tEditStyle::Underline},
                     {Qt::Key_H, tEditStyle::StrikeOut},
                     {Qt::Key_T, tEditStyle::Slur}};
    for (const auto &s : styleKeys)
        if (key == s.key) {
            // The style is toggled on the selected text, and the toolbar catches up after the
            // restarted timer interval.
            ed.ToggleStyleAtSelection(static_cast<int>(s.style));
            RestartStyleTimer();
            return true;
        }
    switch (key) {
    case Qt::Key_Space: InsertCode(EditByte(tEditCode::NbSpace)); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: InsertCode(EditByte(tEditCode::BreakHint)); return true;
    case Qt::Key_A:
        // Select-all anchors the selection at the start and extends it to the position past the
        // last line.
        ed.SetCaret(0, 0, false);
        ed.SetCaret(0, ed.LineCount(), true);
        return true;
    case Qt::Key_C:
        ed.CopyToClipboard();
        RestartStyleTimer();
        return true;
    case Qt::Key_X: CutBtnClick(); return true;
    case Qt::Key_V: ed.PasteFromClipboard(); return true;
    case Qt::Key_Z: ed.Undo(); return true;
    case Qt::Key_R: ed.Redo(); return true;
    // The dialog buttons are clicked through the event queue, not from inside the key handler.
    case Qt::Key_S: Queue(SymbBtn); return true;
    case Qt::Key_G: Queue(AkkordBtn); return true;
    case Qt::Key_K: Queue(KottaBtn); return true;
    default: return false;
    }
}

bool tEditorForm::EditBoxUTF8KeyPress(const std::string &utf8)
{
    // Control bytes below space are left to the key-down handler. A multi-byte UTF-8 character
    // starts with a byte of 0x80 or above, so it passes this check.
    if (utf8.empty() || U(utf8[0]) < ' ')
        return false;
    m_logic.InsertText(utf8);
    return true;
}

// The dialogs open after the key event, not inside it.
void tEditorForm::Queue(QToolButton *button)
{
    // The queued click runs after the current event handler has returned.
    QMetaObject::invokeMethod(button, &QToolButton::click, Qt::QueuedConnection);
}

// ---- mouse and focus

void tEditorForm::EditBoxMouseDown(QMouseEvent &event)
{
    // Only a press with the left button alone places the caret.
    if (event.buttons() != Qt::LeftButton)
        return;
    EditBox->setFocus();
    const QPoint at = event.position().toPoint();
    // The model turns box pixels into a line and byte offset.
    const tEditPos pos = m_logic.HitTest(at.x(), at.y());
    m_logic.SetCaret(pos.Offset, pos.Line, false);
}

void tEditorForm::EditBoxMouseMove(QMouseEvent &event)
{
    if (!(event.buttons() & Qt::LeftButton))
        return;
    const QPoint at = event.position().toPoint();
    const tEditPos pos = m_logic.HitTest(at.x(), at.y());
    // Dragging with the left button extends the selection from the anchor set on the press.
    m_logic.SetCaret(pos.Offset, pos.Line, true);
}

void tEditorForm::EditBoxDblClick()
{
    const tEditPos start = m_logic.SelStart();
    const std::string line = m_logic.GetLine(start.Line);
    // Returns 0 for positions outside the line, so the checks below need no bounds tests of their
    // own.
    const auto at = [&line](int i) { return i >= 0 && i < static_cast<int>(line.size()) ? U(line[i]) : 0; };
    // When the chord mark is at the caret or 4 bytes before it, the caret is moved onto the mark
    // and the chord dialog is queued; AkkordBtnClick then finds the chord at SelStart.
    if (at(start.Offset) == AkkordMark || at(start.Offset - 4) == AkkordMark) {
        if (at(start.Offset) != AkkordMark)
            m_logic.SetCaret(start.Offset - 4, start.Line, false);
        Queue(AkkordBtn);
        return;
    }
    // Anywhere else a double-click selects the word around the caret.
    m_logic.WordLeft(false);
    m_logic.WordRight(true);
}

void tEditorForm::EditBoxMouseWheel(int delta)
{
    // Integer division counts whole wheel steps of 120, so a smaller delta scrolls nothing; a
    // delta of 240 with 30-pixel lines moves 60 pixels up.
    const int step = delta / 120 * m_lineHeight;
    // Setting the value emits valueChanged, which passes the new position to the model and
    // repaints.
    VScrollBar->setValue(std::clamp(VScrollBar->value() - step, 0, VScrollBar->maximum()));
}

void tEditorForm::EditBoxEnter()
{
    m_caret->SetFocused(true);
    // m_focusedOnce is cleared by Load, so the caret goes to the start on the first focus after
    // each load.
    if (!m_focusedOnce) {
        m_focusedOnce = true;
        m_logic.SetCaret(0, 0, false);
    }
    EditBox->update();
}

void tEditorForm::EditBoxExit()
{
    m_caret->SetFocused(false);
}

// ---- toolbar

void tEditorForm::StyleBtnClick(int style, QToolButton *button)
{
    const bool down = button->isChecked();
    // Underline, strike-out and slur are shown as one group: pressing one of them releases the
    // other two.
    if (down && (button == UlBtn || button == SoBtn || button == ArcBtn))
        for (QToolButton *other : {UlBtn, SoBtn, ArcBtn})
            if (other != button)
                other->setChecked(false);
    // The pressed state is passed on, so the model sets or clears the style rather than flipping
    // it.
    m_logic.ToggleStyle(style, down);
    RestartStyleTimer();
    EditBox->setFocus();
}

void tEditorForm::InsertCode(char code)
{
    m_logic.InsertText(std::string(1, code));
}

void tEditorForm::CutBtnClick()
{
    // Cut is a copy followed by deleting the selection.
    m_logic.CopyToClipboard();
    m_logic.DeleteSelection();
}

void tEditorForm::InsertQuickSymbol(int n)
{
    // A stored quick symbol that cannot be printed inserts nothing.
    const std::string text = SymbolText(QuickSymbols()[n - 1]);
    if (!text.empty())
        m_logic.InsertText(text);
}

void tEditorForm::SymbBtnClick()
{
    // SelectSymbol opens the symbol dialog; an empty text from it inserts nothing.
    const std::string text = SymbolText(SelectSymbol());
    if (!text.empty())
        m_logic.InsertText(text);
    EditBox->setFocus();
}

void tEditorForm::AkkordBtnClick()
{
    const tEditPos start = m_logic.SelStart();
    const tEditPos end = m_logic.SelEnd();
    const std::string line = m_logic.GetLine(start.Line);
    const bool oneLine = start.Line == end.Line;
    const int length = end.Offset - start.Offset;
    // An existing chord is edited only when the selection is on one line, either empty or exactly
    // one chord code long, and starts at a chord mark; otherwise the dialog starts from an empty
    // chord.
    const bool preloaded = oneLine && (length == 0 || length == static_cast<int>(AkkordCodeLen)) &&
                           start.Offset < static_cast<int>(line.size()) && U(line[start.Offset]) == AkkordMark;
    tAkkordRec chord;
    if (preloaded)
        chord = DecodeAkkord(line.substr(start.Offset, AkkordCodeLen));
    bool ok = false;
    {
        // The dialog lives in its own block and is destroyed before the text is changed.
        tAkkordForm dialog(this);
        ok = dialog.Execute(chord);
    }
    if (ok) {
        if (preloaded) {
            // The old code is selected before the new code is inserted.
            m_logic.SetCaret(start.Offset, start.Line, false);
            m_logic.SetCaret(start.Offset + static_cast<int>(AkkordCodeLen), start.Line, true);
        }
        m_logic.InsertText(EncodeAkkord(chord));
    }
    EditBox->setFocus();
}

void tEditorForm::KottaBtnClick()
{
    const tEditPos start = m_logic.SelStart();
    // Collapses any selection to its start, whose line the notation dialog edits.
    m_logic.SetCaret(start.Offset, start.Line, false);
    std::string line = m_logic.GetLine(start.Line);
    tGlobals *globals = Globals();
    // Offers to turn notation display on, and saves the setting, before the notation is edited.
    if (globals && !globals->KottaOn() &&
        QuestionBox("A kottamegjelenítés nincs bekapcsolva. Bekapcsoljuk?", MsgButtons::YesNo) == MsgResult::Yes) {
        globals->SetUseKotta(true);
        globals->SetTavKotta(true);
        globals->SaveToRegistryOrReport();
    }
    bool ok = false;
    {
        tKottaForm dialog(this);
        // The dialog edits a copy of the whole line and is given the edit font.
        ok = dialog.Execute(line, m_font);
    }
    if (ok) {
        // An existing line is selected end to end before the edited line is inserted; a caret past
        // the last line just inserts.
        if (start.Line < m_logic.LineCount()) {
            m_logic.SetCaret(0, start.Line, false);
            m_logic.SetCaret(static_cast<int>(m_logic.GetLine(start.Line).size()), start.Line, true);
        }
        m_logic.InsertText(line);
        m_logic.SetCaret(0, start.Line, false);
    }
    EditBox->setFocus();
}

// ---- painting

void tEditorForm::EditBoxPaint()
{
    QPainter painter(EditBox);
    // The caret is hidden during painting and restored afterwards.
    m_caret->SaveAndHide();
    const int h = m_lineHeight;
    const int top = m_logic.VScrollPos() / h * h;
    const int first = top / h;
    // Lines are drawn until the bottom of the box is covered.
    for (int y = 0, line = first; y < EditBox->height(); y += h, ++line)
        DrawLine(&painter, line, m_logic.GetLine(line), y, INT_MAX);
    // The caret position from the model is in text pixels, so the scroll offsets are subtracted.
    m_caret->SetX(m_logic.CaretX() - m_logic.HScrollPos());
    m_caret->SetY(m_logic.CaretY() - top);
    m_caret->SetHeight(h);
    m_caret->Restore();
}

int tEditorForm::DrawLine(QPainter *painter, int lineIndex, const std::string &s, int y, int upTo) const
{
    const QColor window = palette().color(QPalette::Base);
    const QColor text = palette().color(QPalette::Text);
    const int h = m_lineHeight;
    // Only painting is shifted by the horizontal scroll; measuring starts at 0.
    const int left = painter ? -m_logic.HScrollPos() : 0;
    const int right = EditBox->width();
    const tEditPos selStart = m_logic.SelStart();
    const tEditPos selEnd = m_logic.SelEnd();
    // A position is selected when it lies in the half-open range from selStart to selEnd; a
    // negative lineIndex, used when measuring, is never selected.
    const auto selected = [&](int offset) {
        const tEditPos p{offset, lineIndex};
        return lineIndex >= 0 && !(p < selStart) && p < selEnd;
    };
    if (painter)
        painter->fillRect(0, y, right, h, window);

    QFont font = m_font;
    // The metrics change with the style codes only: made anew for every run they cost more than the runs.
    QFontMetrics fm(font);
    int slurStart = -1;
    int x = 0;
    const int len = static_cast<int>(s.size());
    const int stop = std::min(upTo, len);
    for (int i = 0; i < stop;) {
        bool slurEnd = false;
        // Style bytes take no width; a slur end draws the arc from the recorded start to the
        // current x.
        if (ApplyStyleCode(s[i], font, slurStart, slurEnd, x)) {
            if (slurEnd && slurStart >= 0 && painter) {
                // The arc is filled in the window colour inside a selection and in the text colour
                // elsewhere, so it contrasts with the background behind it.
                painter->setBrush(selected(i) ? window : text);
                DrawSlur(*painter, left + slurStart, left + x, y);
            }
            // New metrics are made only after a font change, not after a slur end.
            if (slurEnd)
                slurStart = -1;
            else
                fm = QFontMetrics(font);
            ++i;
            continue;
        }
        const unsigned char b = U(s[i]);
        int next = i + 1;
        int w = 0;
        if (b == AkkordMark) {
            // A chord block takes AkkordCodeLen bytes, cut short at the end of the line.
            next = std::min(len, i + static_cast<int>(AkkordCodeLen));
            w = ChordWidth(s.substr(i, AkkordCodeLen), font);
        } else if (s[i] == TAB) {
            const size_t lf = s.find(LF, i + 1);
            // Without a closing byte the notation block runs to the end of the line; either way it
            // is one mark KottaMarkWidth(h) wide.
            next = lf == std::string::npos ? len : static_cast<int>(lf) + 1;
            w = KottaMarkWidth(h);
        } else if (b == 6 || b == 11) {
            w = fm.horizontalAdvance(' ');
        } else if (b == 7 || b == 8) {
            w = fm.horizontalAdvance('-');
        } else if (b >= 32) {
            // A run of text bytes with one selection state, cut where measuring stops.
            const bool sel = selected(i);
            // A run ends at stop, at a control byte, at a chord mark or where selection starts or
            // ends. Because of stop, TextWidth(line, 3) on "abcdef" measures only "abc".
            while (next < stop && U(s[next]) >= 32 && U(s[next]) != AkkordMark && selected(next) == sel)
                ++next;
            w = fm.horizontalAdvance(QStr(s.substr(i, next - i)));
        }
        if (painter && w > 0) {
            const bool sel = selected(i);
            const QColor back = sel ? text : window;
            const QColor fore = sel ? window : text;
            const int at = left + x;
            // Selected parts are drawn inverted: text colour behind, window colour in front.
            if (sel)
                painter->fillRect(at, y, w, h, back);
            painter->setPen(fore);
            painter->setBrush(back);
            painter->setFont(font);
            if (b == AkkordMark) {
                DrawAkkord(DecodeAkkord(s.substr(i, AkkordCodeLen)), *painter, at, y, false);
                painter->setBrush(Qt::NoBrush);
                // A frame is drawn around each chord, inset by one pixel.
                painter->drawRect(at + 1, y + 1, w - 3, h - 3);
            } else if (s[i] == TAB) {
                DrawKottaMark(*painter, at, y, h);
            } else if (b < 32) {
                DrawMark(*painter, s[i], at, w, y);
            } else {
                painter->drawText(at, y + fm.ascent(), QStr(s.substr(i, next - i)));
            }
        }
        x += w;
        i = next;
        // Painting stops once past the right edge, and the returned x is then partial; measuring
        // never stops early.
        if (painter && left + x > right)
            return x;
    }
    // A line the selection runs past shows one selected space after its end.
    if (painter && lineIndex < m_logic.LineCount() && selected(len))
        painter->fillRect(left + x, y, QFontMetrics(m_font).horizontalAdvance(' '), h, text);
    return x;
}

// A chord's width in the edit box font, bold or italic as it stands; each chord of a text is measured once.
int tEditorForm::ChordWidth(const std::string &code, const QFont &font) const
{
    // The last key character is '0' to '3' from bold + 2 * italic, so bold without italic adds
    // '1'.
    const std::string key = code + char('0' + font.bold() + 2 * font.italic());
    const auto known = m_akkordWidths.find(key);
    if (known != m_akkordWidths.end())
        return known->second;
    const int width = AkkordWidth(DecodeAkkord(code), font);
    // The cache is changed inside a const method, so m_akkordWidths has to be mutable.
    m_akkordWidths.emplace(key, width);
    return width;
}

void tEditorForm::DrawSlur(QPainter &painter, int x1, int x2, int y) const
{
    // A crescent in the band between the baseline and the bottom of the line: a closed outline of 13 points.
    const QFontMetrics fm(m_font);
    const double base = y + fm.ascent();
    const double bottom = y + m_lineHeight - 1;
    // The crescent is at least 2 pixels deep even when the line has no room below the baseline.
    const double depth = std::max(2.0, bottom - base);
    const double w = x2 - x1;
    QPainterPath path;
    path.moveTo(x1, base);
    // The outer edge dips to the full depth at the middle, and the inner edge comes back up
    // through 0.65 of the depth, which leaves a filled band between them.
    path.cubicTo(x1 + w * 0.1, base + depth * 0.7, x1 + w * 0.3, base + depth, x1 + w * 0.5, base + depth);
    path.cubicTo(x1 + w * 0.7, base + depth, x1 + w * 0.9, base + depth * 0.7, x2, base);
    path.cubicTo(x1 + w * 0.9, base + depth * 0.45, x1 + w * 0.7, base + depth * 0.65, x1 + w * 0.5,
                 base + depth * 0.65);
    path.cubicTo(x1 + w * 0.3, base + depth * 0.65, x1 + w * 0.1, base + depth * 0.45, x1, base);
    // No outline is drawn; the fill uses the brush the caller set.
    painter.setPen(Qt::NoPen);
    painter.drawPath(path);
}

void tEditorForm::DrawMark(QPainter &painter, char code, int x, int width, int y) const
{
    // The vertical centre the marks are drawn around: half the ascent plus a sixth of the line
    // height below the line top.
    const int mid = y + QFontMetrics(m_font).ascent() / 2 + m_lineHeight / 6;
    const int l = x + 1;
    const int r = x + width - 2;
    switch (static_cast<tEditCode>(U(code))) {
    case tEditCode::NbSpace: // a line with short ticks at both ends
        painter.drawLine(l, mid, r, mid);
        painter.drawLine(l, mid - 3, l, mid);
        painter.drawLine(r, mid - 3, r, mid);
        break;
    case tEditCode::SoftHyphen: // a line with a downward tick at its right end
        painter.drawLine(l, mid, r, mid);
        painter.drawLine(r, mid, r, mid + 3);
        break;
    case tEditCode::NbHyphen: // a small rectangle
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(l, mid - 1, r - l, 2);
        break;
    case tEditCode::BreakHint: { // two split lines joined by a vertical stroke
        const int c = (l + r) / 2;
        painter.drawLine(l, mid - 3, c, mid - 3);
        painter.drawLine(c, mid + 3, r, mid + 3);
        painter.drawLine(c, mid - 3, c, mid + 3);
        break;
    }
    default:
        break;
    }
}

int tEditorForm::KottaMarkWidth(int height)
{
    const QSize size = GlyphSize(tGlyph::GClef);
    // The glyph is drawn 4 pixels shorter than the mark, at least 4 pixels high, and its width is
    // scaled by the clef's aspect ratio plus 6 for the frame. A height of 30 gives a 26-pixel
    // glyph.
    const int glyphHeight = std::max(4, height - 4);
    return size.width() * glyphHeight / std::max(1, size.height()) + 6;
}

// The notation mark: a treble clef in a frame, as the notation button shows it.
void tEditorForm::DrawKottaMark(QPainter &painter, int x, int y, int height)
{
    const QSize size = GlyphSize(tGlyph::GClef);
    const int glyphHeight = std::max(4, height - 4);
    const double scale = double(glyphHeight) / std::max(1, size.height());
    const int w = KottaMarkWidth(height);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(x + 1, y + 1, w - 3, height - 3);
    // The outline is moved inside the frame and scaled to the glyph height, then filled in the pen
    // colour so it matches the frame.
    painter.translate(x + 3, y + 2);
    painter.scale(scale, scale);
    painter.fillPath(GlyphOutline(tGlyph::GClef), painter.pen().color());
    painter.restore();
}
