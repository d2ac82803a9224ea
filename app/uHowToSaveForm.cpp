/*
 * Builds the save-choice dialog and shows it. The constructor puts a private page and a public
 * page into a stacked widget, with a shared block of two choices below them. Prepare picks the
 * page and the wording from the verse's store. Each choice button records its mode and closes the
 * dialog, and AskHowToSave reads that mode only when the dialog was accepted.
 */
#include "app/uHowToSaveForm.h"

#include "core/uRoutines.h"
#include "platform/gui/uDialogRunner.h"
#include "store/uTxTar.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

tSaveMode AskHowToSave(QWidget *owner, const tVersszak &verse)
{
    tHowToSaveForm form(owner);
    form.Prepare(verse);
    // The Cancel button rejects the dialog, so only the other choices ever reach form.Mode().
    return RunDialog(form) == QDialog::Accepted ? form.Mode() : tSaveMode::Cancel;
}

tHowToSaveForm::tHowToSaveForm(QWidget *owner)
    : QDialog(owner)
    , m_infoLbl(new QLabel(this))
    , m_pgFrm(new QStackedWidget(this))
    , m_privatPg(new QWidget(m_pgFrm))
    , m_publicPg(new QWidget(m_pgFrm))
{
    setObjectName("HowToSaveForm");
    setWindowTitle(QStr("Hogyan mentsük?"));
    m_infoLbl->setObjectName("InfoLbl");
    m_infoLbl->setAlignment(Qt::AlignCenter);
    m_infoLbl->setWordWrap(true);
    m_pgFrm->setObjectName("PgFrm");
    m_privatPg->setObjectName("PrivatPg");
    m_publicPg->setObjectName("PublicPg");
    // Each page gets its layout before AddChoice runs, because AddChoice adds its widgets to
    // page->layout().
    for (QWidget *page : {m_privatPg, m_publicPg}) {
        auto *v = new QVBoxLayout(page);
        v->setContentsMargins(0, 0, 0, 0);
        m_pgFrm->addWidget(page);
    }
    // These last two choices sit outside the stacked widget, so they show with either page.
    auto *common = new QWidget(this);
    new QVBoxLayout(common);
    common->layout()->setContentsMargins(0, 0, 0, 0);

    AddChoice(m_privatPg, "PrivatSaveBtn", "Mentsük az énektárba", "Label1",
              "Így a versszak minden énekrendben módosulni fog, bekerül a Lumoraba, és ezentúl ezt látjuk majd a "
              "teljes listákban is. Akkor válassza, ha minden más vetítésnél is a módosított szöveget szeretné "
              "látni.",
              tSaveMode::PrivateStore);
    AddChoice(m_publicPg, "SaveLocalBtn", "Mentsük az énektárba helyi variánsként", "Label2",
              "A versszak minden énekrendben módosulni fog, ezentúl ezt látja majd a teljes listákban is,\n"
              "de az énektárat frissíteni tudja majd az internetről.",
              tSaveMode::LocalVariant);
    AddChoice(m_publicPg, "SavePublic", "Írjuk felül a publikus énektárat", "Label3",
              "Ugyanaz, mint a helyi variáns, de a publikus énektár része lesz a módosítás, ami frissítéskor "
              "felülíródik. Csak akkor válassza ezt, ha Ön ennek az énektárnak a szerkesztője, és a módosítást "
              "publikálni akarja.",
              tSaveMode::OverPublic);
    AddChoice(m_publicPg, "SavePrivate", "Legyen az énektár inkább privát", "Label4",
              "Az egész énektár egyedivé válik, minden módosítás belekerül, frissítéskor felülíródik. Csak akkor "
              "válassza, ha rendszeresen szerkeszti ezt az énektárat.",
              tSaveMode::MakePrivate);
    AddChoice(common, "SaveTextBtn", "Mentsük egyedi szövegként", "Label5",
              "A versszak egyedi szöveggé alakul, nem befolyásolja az énektárban őrzött eredeti versszakot. Akkor "
              "válassza, ha csak a jelenlegi összeállításban szeretne egyedi szöveget.",
              tSaveMode::FreeText);
    AddChoice(common, "CancelBtn", "Ne mentsük el a módosításokat", "Label6",
              "A módosítások elvesznek, megmarad az eredeti versszak.", tSaveMode::Cancel);
    // The button is looked up by object name, so this must follow the AddChoice that creates it.
    // AddChoice turns off auto-default on every button, so Enter then picks the FreeText choice.
    findChild<QPushButton *>("SaveTextBtn")->setDefault(true);

    auto *v = new QVBoxLayout(this);
    v->addWidget(m_infoLbl);
    v->addWidget(m_pgFrm);
    v->addWidget(common);
    setMinimumWidth(460);
}

void tHowToSaveForm::AddChoice(QWidget *page, const char *button, const char *caption, const char *label,
                               const char *text, tSaveMode mode)
{
    auto *btn = new QPushButton(QStr(caption), page);
    btn->setObjectName(button);
    // Without this, a focused choice button would take Enter away from the default button.
    btn->setAutoDefault(false);
    auto *lbl = new QLabel(QStr(text), page);
    lbl->setObjectName(label);
    lbl->setWordWrap(true);
    lbl->setAlignment(Qt::AlignCenter);
    page->layout()->addWidget(btn);
    page->layout()->addWidget(lbl);
    connect(btn, &QPushButton::clicked, this, [this, mode] {
        // The mode is stored before the dialog closes, so Mode() already holds it when RunDialog
        // returns.
        m_mode = mode;
        if (mode == tSaveMode::Cancel)
            reject();
        else
            accept();
    });
}

void tHowToSaveForm::Prepare(const tVersszak &verse)
{
    const tKotet *store = verse.Store();
    // A verse without a store counts as public and gets the public page.
    const bool isPrivate = store && store->Private;
    m_infoLbl->setText(QStr("A módosítások egy " + std::string(isPrivate ? "privát" : "PUBLIKUS") +
                            " énektár versszakát érintik.\nHogyan mentsük el a módosításokat?"));
    m_pgFrm->setCurrentWidget(isPrivate ? m_privatPg : m_publicPg);
}
