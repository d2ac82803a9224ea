/*
 * Runs a modal dialog in which one guitar chord is put together from a root list, a modifier list,
 * a bass list and a Dúr/moll pair of radio buttons, with a preview box below them. Load sets the
 * widgets from a tAkkordRec while m_updating holds off the change handler. After that, each list
 * or radio change goes through AkkordModified, which rebuilds m_chord from the widgets and
 * repaints the preview and the modifier list. Execute writes m_chord back only on OK, and
 * FixBtnClick drops a minor bit the chosen modifier cannot carry. The two tables map list rows to
 * stored codes, and CodeIndex maps codes back to rows.
 */
#include "editors/uAkkordForm.h"

#include "core/uRoutines.h"
#include "platform/gui/uDialogRunner.h"
#include "store/uAkkordDraw.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

// Stored codes in list order. The root list leaves out entry 0, so its row r stands for
// AkkordRootCodes[r + 1]; the bass list shows every entry, so its row r stands for index r.
const std::array<uint8_t, AkkordRootCount> AkkordRootCodes = {
    0x00,                   // (nincs)
    0x01, 0x21, 0x11,       // C, Ces, Cis
    0x02, 0x22, 0x12,       // D, Des, Dis
    0x03, 0x23, 0x13,       // E, Es, Eis
    0x04, 0x24, 0x14,       // F, Fes, Fis
    0x05, 0x25, 0x15,       // G, Ges, Gis
    0x06, 0x26, 0x16,       // A, As, Ais
    0x27, 0x07, 0x17,       // B (H flat), H, His
};

// Display names, index for index with AkkordRootCodes; both lists are filled from this table.
const std::array<const char *, AkkordRootCount> AkkordRootNames = {
    "(nincs)", "C", "Ces", "Cis", "D", "Des", "Dis", "E", "Es", "Eis", "F",
    "Fes", "Fis", "G", "Ges", "Gis", "A", "As", "Ais", "B", "H", "His",
};

int CodeIndex(uint8_t code)
{
    // A linear search over the 22 codes; a code that is not found gives 0, the same as "(nincs)".
    const auto it = std::find(AkkordRootCodes.begin(), AkkordRootCodes.end(), code);
    return it == AkkordRootCodes.end() ? 0 : static_cast<int>(it - AkkordRootCodes.begin());
}

namespace {

// Pixel size of the font the preview draws the chord in.
constexpr int PreviewPixelSize = 27;

} // namespace

// The preview: the chord centred at the top of the box.
class tAkkordOutputBox : public QWidget {
public:
    explicit tAkkordOutputBox(tAkkordForm *form) : QWidget(form), m_form(form) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The form does the drawing, so the preview uses the form's font, palette and current
        // m_chord.
        m_form->OutputBoxPaint(painter);
    }

private:
    tAkkordForm *m_form;
};

// Modifiers a minor chord may not carry are shown greyed in bold italic while minor is chosen.
class tModItemDelegate : public QStyledItemDelegate {
public:
    tModItemDelegate(tAkkordForm *form) : QStyledItemDelegate(form), m_form(form) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt(option);
        const int mod = index.row();
        // ModLst rows are filled in modifier order from 0, so the row is the modifier number; the
        // range check keeps the AkkordModMinorOk lookup inside its table.
        if (m_form->MollBtn->isChecked() && mod >= 0 && mod < AkkordModCount && !AkkordModMinorOk[mod]) {
            opt.font.setBold(true);
            opt.font.setItalic(true);
            // The text colour becomes the palette's Button colour darkened by a factor of 130.
            opt.palette.setColor(QPalette::Text, opt.palette.color(QPalette::Button).darker(130));
        }
        QStyledItemDelegate::paint(painter, opt, index);
    }

private:
    tAkkordForm *m_form;
};

tAkkordForm::tAkkordForm(QWidget *parent) : QDialog(parent)
{
    setObjectName("AkkordForm");
    setWindowTitle(QStringLiteral("Gitár-akkord megadása"));

    // firstName is the first table index put in the list: 1 leaves "(nincs)" out of the root list,
    // and 0 keeps it in the bass list.
    auto makeList = [this](const char *name, int firstName) {
        auto *list = new QListWidget(this);
        list->setObjectName(name);
        for (int i = firstName; i < AkkordRootCount; ++i)
            list->addItem(AkkordRootNames[i]);
        return list;
    };
    AkkordLst = makeList("AkkordLst", 1);
    BassLst = makeList("BassLst", 0);
    ModLst = new QListWidget(this);
    ModLst->setObjectName("ModLst");
    ModLst->setItemDelegate(new tModItemDelegate(this));
    DurBtn = new QRadioButton(QStringLiteral("&Dúr"), this);
    DurBtn->setObjectName("DurBtn");
    MollBtn = new QRadioButton(QStringLiteral("&moll"), this);
    MollBtn->setObjectName("MollBtn");
    DurBtn->setChecked(true);
    OutputBox = new tAkkordOutputBox(this);
    OutputBox->setObjectName("OutputBox");
    OutputBox->setMinimumSize(200, 44);
    FixBtn = new QPushButton(QStringLiteral("&OK"), this);
    FixBtn->setObjectName("FixBtn");
    FixBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Még&sem"), this);
    CancelBtn->setObjectName("CancelBtn");

    auto labelled = [this](const QString &text, QWidget *buddy) {
        auto *box = new QVBoxLayout;
        auto *label = new QLabel(text, this);
        label->setBuddy(buddy);
        box->addWidget(label);
        box->addWidget(buddy);
        return box;
    };
    auto *root = labelled(QStringLiteral("&Akkord:"), AkkordLst);
    root->addWidget(DurBtn);
    root->addWidget(MollBtn);
    auto *lists = new QHBoxLayout;
    lists->addLayout(root);
    lists->addLayout(labelled(QStringLiteral("Módosí&tó:"), ModLst));
    lists->addLayout(labelled(QStringLiteral("&Basszus:"), BassLst));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FixBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addWidget(OutputBox);
    layout->addLayout(buttons);
    for (QListWidget *list : {AkkordLst, ModLst, BassLst})
        list->setFixedWidth(110);

    // The modifier list is filled before any handler is connected, so filling it cannot reach
    // AkkordModified.
    FormCreate();
    for (QListWidget *list : {AkkordLst, ModLst, BassLst})
        connect(list, &QListWidget::currentRowChanged, this, [this] { AkkordModified(); });
    // Switching between the radio buttons emits toggled on both of them; each run of
    // AkkordModified reads the whole widget state, so the second run yields the same chord.
    connect(DurBtn, &QRadioButton::toggled, this, [this] { AkkordModified(); });
    connect(MollBtn, &QRadioButton::toggled, this, [this] { AkkordModified(); });
    connect(FixBtn, &QPushButton::clicked, this, [this] { FixBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // The dialog is fixed at the size its layout asks for.
    setFixedSize(sizeHint());
}

void tAkkordForm::FormCreate()
{
    // Row 0 is always "(nincs)" and rows 1 onward come from AkkordModPrint, so a row number equals
    // the stored modifier value.
    ModLst->addItem(QStringLiteral("(nincs)"));
    for (int i = 1; i < AkkordModCount; ++i)
        ModLst->addItem(AkkordModPrint[i]);
}

void tAkkordForm::Load(const tAkkordRec &chord)
{
    // m_updating keeps the setCurrentRow and setChecked calls below from calling AkkordModified,
    // which would rebuild m_chord from widgets that are only half set.
    m_updating = true;
    m_chord = chord;
    if (m_chord.IsEmpty())
        m_chord = {AkkordRootCodes[1], 0, 0};
    // The minor bit is masked off before the lookup, and -1 turns the table index into a root-list
    // row: D (0x02) is index 4, so row 3. A code that is not found gives row -1, which leaves no
    // row selected.
    AkkordLst->setCurrentRow(CodeIndex(m_chord.Root & ~akMinor) - 1);
    (m_chord.Root & akMinor ? MollBtn : DurBtn)->setChecked(true);
    BassLst->setCurrentRow(CodeIndex(m_chord.Bass));
    // A stored modifier past the end of the list selects the last row.
    ModLst->setCurrentRow(std::min<int>(m_chord.Modifier, AkkordModCount - 1));
    m_updating = false;
    // AkkordModified was held off above, so the preview is repainted here.
    OutputBox->update();
}

bool tAkkordForm::Execute(tAkkordRec &chord)
{
    Load(chord);
    // On Cancel the caller's chord is left as it was.
    if (RunDialog(*this) != QDialog::Accepted)
        return false;
    chord = m_chord;
    return true;
}

void tAkkordForm::AkkordModified()
{
    if (m_updating)
        return;
    const int rootRow = AkkordLst->currentRow();
    // With no root chosen the chord keeps its own, so that it never turns empty.
    uint8_t root = rootRow >= 0 ? AkkordRootCodes[rootRow + 1] : static_cast<uint8_t>(m_chord.Root & ~akMinor);
    // No modifier selection counts as modifier 0.
    const int mod = std::max(0, ModLst->currentRow());
    // The minor bit is set only when moll is checked and the modifier allows minor; otherwise the
    // chord is stored as major.
    if (MollBtn->isChecked() && AkkordModMinorOk[mod])
        root |= akMinor;
    m_chord.Root = root;
    // No bass selection maps to the code at index 0.
    m_chord.Bass = AkkordRootCodes[std::max(0, BassLst->currentRow())];
    m_chord.Modifier = static_cast<uint8_t>(mod);
    OutputBox->update();
    // Repaints the modifier list so the delegate's greying follows a change between Dúr and moll.
    ModLst->viewport()->update();
}

void tAkkordForm::OutputBoxPaint(QPainter &painter)
{
    QFont font = this->font();
    font.setPixelSize(PreviewPixelSize);
    painter.setFont(font);
    painter.setBrush(palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::WindowText));
    // Centres the chord horizontally: a 200-pixel box and a 60-pixel chord give x = 70.
    const int x = (OutputBox->width() - AkkordWidth(m_chord, font)) / 2;
    DrawAkkord(m_chord, painter, x, 0, false);
}

void tAkkordForm::FixBtnClick()
{
    // A minor chord that was loaded with a modifier minor may not carry keeps its minor bit until
    // AkkordModified runs; this drops the bit when OK is pressed without any change.
    if (MollBtn->isChecked() && !AkkordModMinorOk[m_chord.Modifier])
        m_chord.Root &= ~akMinor;
    accept();
}
