// KLDesignerWindow.cpp — menus, files, data, previews.
#include "KLDesignerWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

#include "KLCliFormats.h"
#include "KLCliLoad.h"
#include "KLCliSave.h"
#include "KLDesignerPreview.h"
#include "KLReportActions.h"
#include "KLReportActionsDM.h"
#include "KLReportReg.h"
#include "KLReportShapeAction.h"
#include "KLReportSQLiteDataProvider.h"
#include "editor/KLEditorWidget.h"
#include "editor/KLViewerWidget.h"
#include "graphics/KLPictureHeader.h"
#include "kalamos/KLEdit.h"
#include "kalamos/KLTable.h"
#include "kalamosactions/ui/KLAItemProperties.h"
#include "kalamosactions/ui/KLAMessageBox.h"
#include "rtl/KLExceptions.h"
#include "vcl/KLActionBinder.h"

namespace {
const char* const DocumentFilter =
    "Documents (*.klf *.docx *.rtf *.html *.htm *.md *.txt);;Native documents (*.klf);;Word documents "
    "(*.docx);;"
    "Rich text (*.rtf);;Web pages (*.html *.htm);;Markdown (*.md);;Plain text (*.txt);;All files (*)";
// PDF can be chosen here as well, but SaveFile treats it as an export and does not make it the
// name of the template.
const char* const SaveFilter =
    "Native document (*.klf);;Word document (*.docx);;Rich text (*.rtf);;Web page (*.html);;Plain text "
    "(*.txt);;"
    "PDF (*.pdf)";
constexpr int MaxRecent = 8;

// A dialog of a form of fields with OK and Cancel; Fill adds the fields.
bool FormDialog(QWidget* Parent, const QString& Caption,
                const std::function<void(QDialog&, QFormLayout&)>& Fill) {
    QDialog D(Parent);
    D.setWindowTitle(Caption);
    auto* Form = new QFormLayout(&D);
    // The fields are added before the buttons, which places OK and Cancel in the last row of the
    // form.
    Fill(D, *Form);
    auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &D);
    QObject::connect(Buttons, &QDialogButtonBox::accepted, &D, &QDialog::accept);
    QObject::connect(Buttons, &QDialogButtonBox::rejected, &D, &QDialog::reject);
    Form->addRow(Buttons);
    return D.exec() == QDialog::Accepted;
}

bool TableSizeDialog(QWidget* Parent, int& Rows, int& Cols) {
    QSpinBox* R = nullptr;
    QSpinBox* C = nullptr;
    bool Ok = FormDialog(Parent, QObject::tr("Insert table"), [&](QDialog& D, QFormLayout& Form) {
        R = new QSpinBox(&D);
        C = new QSpinBox(&D);
        R->setRange(1, 500);
        C->setRange(1, 63);
        R->setValue(Rows);
        C->setValue(Cols);
        Form.addRow(QObject::tr("&Rows:"), R);
        Form.addRow(QObject::tr("&Columns:"), C);
    });
    if (Ok) {
        Rows = R->value();
        Cols = C->value();
    }
    return Ok;
}

bool AlignmentDialog(QWidget* Parent, int& Alignment) {
    QComboBox* A = nullptr;
    bool Ok = FormDialog(Parent, QObject::tr("Paragraph"), [&](QDialog& D, QFormLayout& Form) {
        A = new QComboBox(&D);
        A->addItems(
            {QObject::tr("Left"), QObject::tr("Centre"), QObject::tr("Right"), QObject::tr("Justify")});
        A->setCurrentIndex(Alignment);
        Form.addRow(QObject::tr("&Alignment:"), A);
    });
    if (Ok) Alignment = A->currentIndex();
    return Ok;
}

std::string Local(const QString& S) {
    return S.toStdString();
}
}  // namespace

namespace {
// The object names under which the designer's scripts and tests find the library's actions; any other
// action is known by its name in the actions module.
QString ObjectNameOf(const TCustomAction& Action) {
    static const std::pair<TClass, const char*> Names[] = {
        {TklrActionInsertTable::StaticClass(), "actReportInsertTable"},
        {TklrActionDocProperties::StaticClass(), "actReportProperties"},
        {TklrActionHighlightRules::StaticClass(), "actReportHighlightRules"},
        {TklrActionConvertToReportTable::StaticClass(), "actReportConvertTable"},
        {TklrActionRowGenerationRules::StaticClass(), "actReportRowGenerationRules"},
        {TklrActionCrossTab::StaticClass(), "actReportCrossTab"},
        {TklrActionCellProperties::StaticClass(), "actReportCellProperties"},
        {TklrActionInsertShape::StaticClass(), "actInsertShape"},
        {TklrActionReportWizard::StaticClass(), "actReportWizard"},
    };
    // The class must match exactly. An action of a derived class is not found in the table and
    // gets its component name instead.
    for (const auto& [Class, Name] : Names)
        if (Action.ClassType() == Class) return QString::fromUtf8(Name);
    return QString::fromStdU16String(Action.Name());
}

// The actions module, with the design package loaded so that the registry lists its actions.
std::unique_ptr<TdmReportActions> MakeReportActions() {
    // The registry has to be filled before AddRegisteredActions asks it for classes, and this
    // function runs while the window's members are initialised, well ahead of BuildActions. The
    // check keeps a second window from loading the package again.
    if (!DesignRegistry().PackageLoaded(QuillonDesignPackageName)) QuillonDesign_Load();
    return std::make_unique<TdmReportActions>(nullptr);
}
}  // namespace

TKLDesignerWindow::TKLDesignerWindow(QWidget* Parent)
    : QMainWindow(Parent),
      FEditor(std::make_unique<TCustomKalamosEdit>(nullptr)),
      FReportActions(MakeReportActions()),
      FBinder(std::make_unique<TKLActionBinder>(this)) {
    FEditor->GetKLData().SetFlags(kldfRootDocument);
    // The rest of the window puts its questions to the user through these Ask members instead of
    // opening the dialogs itself, so replacing a member replaces the dialog wherever it is used.
    // An empty file name means that the user cancelled.
    AskFileName = [this](const QString& Caption, const QString& Filter, bool Save) {
        return Save ? QFileDialog::getSaveFileName(this, Caption, QString(), Filter)
                    : QFileDialog::getOpenFileName(this, Caption, QString(), Filter);
    };
    AskTableSize = [this](int& Rows, int& Cols) { return TableSizeDialog(this, Rows, Cols); };
    AskAlignment = [this](int& Alignment) { return AlignmentDialog(this, Alignment); };
    AskFont = [this](QFont& Font) {
        bool Ok = false;
        Font = QFontDialog::getFont(&Ok, Font, this, tr("Font"));
        return Ok;
    };
    FTabs = new QTabWidget(this);
    FTabs->setTabsClosable(true);
    FEditorWidget = new TKLEditorWidget(FEditor.get(), FTabs);
    FTabs->addTab(FEditorWidget, tr("Template"));
    // The side on which a close button sits depends on the platform style, so both sides are
    // cleared. The template tab then offers no way to close it.
    FTabs->tabBar()->setTabButton(0, QTabBar::RightSide, nullptr);
    FTabs->tabBar()->setTabButton(0, QTabBar::LeftSide, nullptr);
    QObject::connect(FTabs, &QTabWidget::tabCloseRequested, this, [this](int Index) {
        // Index 0 is the template and must stay, as the code elsewhere counts on it being the
        // first tab. Deleting a viewer also takes its tab away, together with the report it owns.
        if (Index > 0) delete FTabs->widget(Index);
    });
    // Connected after the first tab was added, because adding it changes the current index.
    // UpdateActions looks up actions that BuildActions has not made at that point and would use
    // null pointers.
    QObject::connect(FTabs, &QTabWidget::currentChanged, this, [this] { UpdateActions(); });
    setCentralWidget(FTabs);

    auto* Dock = new QDockWidget(tr("Report errors"), this);
    Dock->setObjectName("dockErrors");
    FErrors = new QListWidget(Dock);
    Dock->setWidget(FErrors);
    addDockWidget(Qt::BottomDockWidgetArea, Dock);
    resizeDocks({Dock}, {110}, Qt::Vertical);

    FStatusCaret = new QLabel(this);
    FStatusCaret->setMinimumWidth(160);
    FStatusData = new QLabel(tr("No database"), this);
    FProgress = new QProgressBar(this);
    FProgress->setRange(0, 100);
    FProgress->setMaximumWidth(160);
    FProgress->hide();
    FCancel = new QPushButton(tr("Cancel"), this);
    FCancel->hide();
    QObject::connect(FCancel, &QPushButton::clicked, this, [this] { CancelPreview(); });
    statusBar()->addWidget(FStatusCaret);
    statusBar()->addWidget(FStatusData);
    statusBar()->addPermanentWidget(FProgress);
    statusBar()->addPermanentWidget(FCancel);

    FEditorWidget->OnChange = [this] {
        // The widget has taken care of its own edit, so a relayout still waiting for the same
        // change is called off.
        FOutsideChange = false;
        UpdateTitle();
        UpdateActions();
    };
    // Actions and their dialogs change the document without the widget: it is laid out again once the
    // event loop is back.
    FEditor->OnChange = [this](TCustomKalamos*) {
        // Several changes in a row lead to one relayout. If an action changes the document three
        // times, the first change sets the flag and posts the timer, the other two return here,
        // and the layout is done once when the event loop runs.
        if (FOutsideChange) return;
        FOutsideChange = true;
        QTimer::singleShot(0, this, [this] {
            // The flag is tested again because the widget may have reported the change in the
            // meantime and cleared it.
            if (!FOutsideChange) return;
            FOutsideChange = false;
            FEditorWidget->Relayout();
            UpdateTitle();
            UpdateActions();
        });
    };
    FEditorWidget->OnCaretMove = [this] {
        FStatusCaret->setText(
            tr("Item %1, offset %2").arg(FEditorWidget->Caret().ItemNo).arg(FEditorWidget->Caret().Offs));
        UpdateActions();
    };
    QSettings Settings;
    // Read before BuildActions, whose last step fills the recent-files menu from this list.
    FRecent = Settings.value("recentFiles").toStringList();
    BuildActions();
    // Comes after BuildActions, since NewDocument ends in UpdateActions and that needs the named
    // actions to exist.
    NewDocument();
    resize(900, 680);
}

TKLDesignerWindow::~TKLDesignerWindow() {
    // Taken off first, so a change reported during the teardown posts no further relayout on a
    // window that is going away.
    FEditor->OnChange = nullptr;
    // The binder holds on to the library's actions, so it goes before the module that owns them.
    FBinder.reset();
    FReportActions.reset();  // an open palette of its actions goes with them
    FPreview.reset();        // a run still going ends before the provider goes
    // The viewers and the editor widget go with the window's children, before the editor object.
    delete FTabs;
}

QAction* TKLDesignerWindow::Action(const char* Name) const {
    // The result is null for an unknown name. UpdateActions uses it without a test, so the names
    // given there must match those set in BuildActions.
    return findChild<QAction*>(QString::fromUtf8(Name));
}

void TKLDesignerWindow::BuildActions() {
    auto Make = [this](QMenu* Menu, const char* Name, const QString& Text, QKeySequence Key,
                       std::function<void()> Run) {
        auto* A = new QAction(Text, this);
        A->setObjectName(QString::fromUtf8(Name));
        if (!Key.isEmpty()) A->setShortcut(Key);
        // Run is captured by value: the connection outlives this call and needs its own copy of
        // the function.
        QObject::connect(A, &QAction::triggered, this, [Run] { Run(); });
        Menu->addAction(A);
        return A;
    };
    QMenu* File = menuBar()->addMenu(tr("&File"));
    QToolBar* Bar = addToolBar(tr("Standard"));
    Bar->setObjectName("barStandard");
    Bar->addAction(Make(File, "actNew", tr("&New"), QKeySequence::New, [this] {
        // The question about unsaved changes comes before anything is cleared; if the user
        // cancels, or a requested save fails, the document stays.
        if (MayDiscard()) NewDocument();
    }));
    Bar->addAction(Make(File, "actOpen", tr("&Open..."), QKeySequence::Open, [this] {
        // Asked before the file dialog, so a user who wants to keep the document is not made to
        // choose a file first.
        if (!MayDiscard()) return;
        QString Name = AskFileName(tr("Open a template"), tr(DocumentFilter), false);
        if (!Name.isEmpty()) OpenFile(Name);
    }));
    FRecentMenu = File->addMenu(tr("Open &recent"));
    Bar->addAction(Make(File, "actSave", tr("&Save"), QKeySequence::Save, [this] { Save(); }));
    Make(File, "actSaveAs", tr("Save &as..."), QKeySequence::SaveAs, [this] { SaveAs(); });
    Make(File, "actExportPDF", tr("&Export PDF..."), {}, [this] {
        QString Name = AskFileName(tr("Export PDF"), tr("PDF (*.pdf)"), true);
        if (!Name.isEmpty()) {
            // The name decides the format when saving, so "report" becomes "report.pdf", while
            // "report.PDF" is accepted as it is. An export changes neither the template's file
            // name nor its modified mark.
            if (!Name.endsWith(".pdf", Qt::CaseInsensitive)) Name += ".pdf";
            try {
                KLCliSaveDocument(*FEditor, Local(Name));
            } catch (const std::exception& E) {
                ShowError(QString::fromUtf8(E.what()));
            }
            FEditorWidget->Relayout();  // printing laid the tables out for the paper
        }
    });
    Make(File, "actSaveReport", tr("Save &report as..."), {}, [this] {
        QString Name = AskFileName(tr("Save the report"), tr(SaveFilter), true);
        if (!Name.isEmpty()) SaveReport(Name);
    });
    File->addSeparator();
    Make(File, "actExit", tr("E&xit"), QKeySequence::Quit, [this] { close(); });

    QMenu* Edit = menuBar()->addMenu(tr("&Edit"));
    Bar->addSeparator();
    Bar->addAction(Make(Edit, "actUndo", tr("&Undo"), QKeySequence::Undo, [this] { FEditorWidget->Undo(); }));
    Bar->addAction(Make(Edit, "actRedo", tr("&Redo"), QKeySequence::Redo, [this] { FEditorWidget->Redo(); }));
    Edit->addSeparator();
    Bar->addAction(Make(Edit, "actCut", tr("Cu&t"), QKeySequence::Cut, [this] { FEditorWidget->Cut(); }));
    Bar->addAction(Make(Edit, "actCopy", tr("&Copy"), QKeySequence::Copy, [this] { FEditorWidget->Copy(); }));
    Bar->addAction(
        Make(Edit, "actPaste", tr("&Paste"), QKeySequence::Paste, [this] { FEditorWidget->Paste(); }));
    Make(Edit, "actSelectAll", tr("Select &all"), QKeySequence::SelectAll,
         [this] { FEditorWidget->SelectAll(); });

    QMenu* Format = menuBar()->addMenu(tr("F&ormat"));
    Bar->addSeparator();
    Bar->addAction(Make(Format, "actFont", tr("&Font..."), {}, [this] { ChooseFont(); }));
    Bar->addAction(Make(Format, "actParagraph", tr("&Paragraph..."), {}, [this] { ChooseParagraph(); }));
    // The dialog registered for the item at the caret; what it stores as defaults goes to the actions
    // that insert such items.
    Make(Format, "actObjectProperties", tr("&Object properties..."), {}, [this] {
        if (KLAShowItemProperties(*FEditor, ::Application(), nullptr, FEditor->GetUseThemes(),
                                  FReportActions.get()))
            FEditorWidget->Relayout();
    });
    QMenu* Insert = menuBar()->addMenu(tr("&Insert"));
    Bar->addAction(Make(Insert, "actInsertTable", tr("&Table..."), {}, [this] { InsertTable(); }));
    Bar->addAction(Make(Insert, "actInsertPicture", tr("&Picture..."), {}, [this] { InsertPicture(); }));
    // The target is worked out at each request, so it follows the current tab. While a report is
    // in front it is null, and the library's actions have no editor to work on.
    FBinder->Target = [this]() -> TObject* { return FTabs->currentIndex() == 0 ? FEditor.get() : nullptr; };
    AddRegisteredActions(u"KLE Insert", *Insert, *Bar);

    QMenu* Data = menuBar()->addMenu(tr("&Data"));
    Make(Data, "actChooseDatabase", tr("Choose SQLite &database..."), {}, [this] {
        QString Name = AskFileName(tr("Choose a SQLite database"),
                                   tr("SQLite databases (*.db *.sqlite *.sqlite3);;All files (*)"), false);
        if (!Name.isEmpty()) OpenDataBase(Name);
    });
    QMenu* Report = menuBar()->addMenu(QString::fromStdU16String(QNA_GetS(qnm_menu_Report, nullptr)));
    QMenu* Table = menuBar()->addMenu(tr("T&able"));
    addToolBarBreak();  // the report actions in a row of their own
    QToolBar* ReportBar = addToolBar(tr("Report"));
    ReportBar->setObjectName("barReport");
    BuildReportMenu(*Report, *ReportBar);
    ReportBar->addSeparator();
    BuildTableMenu(*Table, *ReportBar);
    Report->addSeparator();
    Bar->addSeparator();
    Bar->addAction(
        Make(Report, "actPreview", tr("&Preview"), QKeySequence(Qt::Key_F9), [this] { Preview(); }));
    Make(Report, "actCancelPreview", tr("&Cancel preview"), {}, [this] { CancelPreview(); });
    // An empty name adds nothing to the list and just builds the menu from the stored entries.
    AddRecent(QString());
}

QAction* TKLDesignerWindow::AddReportAction(TCustomAction& Action, QMenu& Menu, QToolBar* Bar) {
    // Binding has to come before the connection below. Qt calls the slots of a signal in the order
    // in which they were connected, so the refresh would otherwise show the document as it was
    // before the action.
    QAction* A = FBinder->Bind(Action);
    A->setObjectName(ObjectNameOf(Action));
    // Runs after the binder has executed the action: the editor shows what it changed.
    QObject::connect(A, &QAction::triggered, this, [this] {
        FEditorWidget->DocumentReplaced();
        UpdateTitle();
        UpdateActions();
    });
    Menu.addAction(A);
    if (Bar) Bar->addAction(A);
    FBinder->WatchMenu(&Menu);
    return A;
}

void TKLDesignerWindow::AddRegisteredActions(const char16_t* Category, QMenu& Menu, QToolBar& Bar,
                                             const std::function<bool(TClass)>& Take) {
    for (TClass Class : DesignRegistry().ActionsIn(Category)) {
        // An empty Take accepts every class of the category.
        if (Take && !Take(Class)) continue;
        // The registry lists classes, while the module holds the ready-made actions with their
        // settings. A class without an action in ActionList1 gets no menu entry.
        if (auto* Preset =
                dynamic_cast<TCustomAction*>(FReportActions->ActionList1->FindActionOfClass(Class)))
            AddReportAction(*Preset, Menu, &Bar);
    }
}

namespace {

// The new-document action of the report wizard: a new document also has no file name and nothing to
// undo into, which the window does once it is made.
class TKLDesignerNewAction : public TklActionNew {
public:
    using TklActionNew::TklActionNew;
    std::function<void()> OnNewDocument;
    void ExecuteTarget(TObject* Target) override {
        // The base class replaces the document first. Were the callback run before it, the undo
        // entries of that step would remain after the undo list had been cleared.
        TklActionNew::ExecuteTarget(Target);
        if (OnNewDocument) OnNewDocument();
    }
};

}  // namespace

// The report actions on the table at the caret go to the Table menu, the others to the Report menu.
void TKLDesignerWindow::BuildReportMenu(QMenu& Menu, QToolBar& Bar) {
    // The wizard finds its new-document action beside it in the actions module.
    auto* New = new TKLDesignerNewAction(FReportActions.get());
    New->OnSave = [this](TCustomKalamosEdit&) { return Save(); };
    New->OnNewDocument = [this] {
        FEditor->ClearUndo();
        FFileName.clear();
    };
    // Kept for ConnectReportActions, which gives the wizard a provider of its own kind.
    FActionReportWizard = FReportActions->klrActionReportWizard1;
    // This test and the one in BuildTableMenu are exact opposites, so an action of the category
    // lands in one of the two menus and not in both. A change to one condition has to be mirrored
    // in the other.
    AddRegisteredActions(u"Quillon", Menu, Bar,
                         [](TClass C) { return !C->InheritsFrom(TklActionTableCell::StaticClass()); });
}

void TKLDesignerWindow::BuildTableMenu(QMenu& Menu, QToolBar& Bar) {
    AddRegisteredActions(u"Quillon", Menu, Bar,
                         [](TClass C) { return C->InheritsFrom(TklActionTableCell::StaticClass()); });
}

void TKLDesignerWindow::ConnectReportActions() {
    for (int i = 0; i < FReportActions->ComponentCount(); ++i) {
        TComponent& A = *FReportActions->Components(i);
        // The property is looked up by name in the class data, so an action that publishes
        // DataProvider is connected without being listed here. Without a database FProvider is
        // null, and the actions are given that.
        if (const TKLPropInfo* P = A.ClassType()->FindProperty(u"DataProvider"); P && P->SetComponent)
            P->SetComponent(A, FProvider.get());
    }
    // The wrapper refers to the provider object itself, so a new provider needs a new wrapper.
    // This function therefore has to run after each change of FProvider.
    FWizardLinks.reset(FProvider ? new TKLReportUserLinksDataProvider(*FProvider) : nullptr);
    if (FActionReportWizard) FActionReportWizard->SetDataProvider(FWizardLinks.get());
}

// ------------------------------------------------------------------------------------------ files

void TKLDesignerWindow::NewDocument() {
    FEditor->Clear();
    // One empty text item gives the cleared document a line on which the caret can stand.
    FEditor->GetKLData().AddNL(u"", 0, 0);
    // The undo list and the modified mark are reset after the item is added, because adding it may
    // touch both. Undo then cannot lead back into the previous document, and an untouched new one
    // raises no question about saving.
    FEditor->ClearUndo();
    FEditor->Modified = false;
    FFileName.clear();
    FEditorWidget->DocumentReplaced();
    UpdateTitle();
    UpdateActions();
}

bool TKLDesignerWindow::OpenFile(const QString& Name) {
    try {
        KLCliLoadDocument(*FEditor, Local(Name));
    } catch (const std::exception& E) {
        ShowError(QString::fromUtf8(E.what()));
        // Loading works directly on the editor's document, so the widget must take up whatever the
        // editor holds now, even after a failure.
        FEditorWidget->DocumentReplaced();
        return false;
    }
    // Loading counts as a change, so undo and the modified mark are reset after it. The widget is
    // told last, when the caret is already at the start.
    FEditor->ClearUndo();
    FEditor->Modified = false;
    FEditor->SetSelectionBounds(0, 0, 0, 0);
    FFileName = Name;
    FEditorWidget->DocumentReplaced();
    AddRecent(Name);
    UpdateTitle();
    UpdateActions();
    return true;
}

bool TKLDesignerWindow::SaveFile(const QString& Name) {
    try {
        KLCliSaveDocument(*FEditor, Local(Name));
    } catch (const std::exception& E) {
        ShowError(QString::fromUtf8(E.what()));
        return false;
    }
    FEditorWidget->Relayout();  // a PDF or page pictures laid the tables out for the paper
    // PDF files and page pictures are copies for reading and cannot be opened as templates.
    // Exporting "a.klf" to "a.pdf" leaves "a.klf" as the file to save to, and unsaved changes stay
    // marked as such.
    if (KLCliFormatOfFileName(Local(Name)) != klcfPDF && KLCliFormatOfFileName(Local(Name)) != klcfPNG) {
        FEditor->Modified = false;
        FFileName = Name;
        AddRecent(Name);
    }
    UpdateTitle();
    return true;
}

bool TKLDesignerWindow::Save() {
    // A document without a name asks for one, and SaveAs passes its result on, so callers see a
    // cancelled dialog as a save that did not happen.
    if (FFileName.isEmpty()) return SaveAs();
    return SaveFile(FFileName);
}

bool TKLDesignerWindow::SaveAs() {
    QString Name = AskFileName(tr("Save the template"), tr(SaveFilter), true);
    if (Name.isEmpty()) return false;
    // Without a suffix no format could be told from the name, so "invoice" becomes "invoice.klf",
    // the native format.
    if (QFileInfo(Name).suffix().isEmpty()) Name += ".klf";
    return SaveFile(Name);
}

bool TKLDesignerWindow::MayDiscard() {
    if (!FEditor->Modified) return true;
    int Answer = KLA_MessageBox(u"The template has unsaved changes. Save them?", u"Quillon Designer", 0x23);
    // Yes permits discarding only if the save succeeds. If the user then cancels the file dialog,
    // or writing fails, the result is false and the document is kept.
    if (Answer == 6) return Save();  // Yes
    return Answer == 7;              // No; Cancel keeps the document
}

void TKLDesignerWindow::closeEvent(QCloseEvent* Event) {
    if (!MayDiscard()) return Event->ignore();
    // This merely asks the run to stop and does not hold up the closing; the destructor waits for
    // the worker.
    CancelPreview();
    Event->accept();
}

void TKLDesignerWindow::AddRecent(const QString& Name) {
    if (!Name.isEmpty()) {
        // The absolute path makes one entry of a file that was named in different ways.
        QString Path = QFileInfo(Name).absoluteFilePath();
        // Removing before prepending moves a known file to the front instead of listing it twice:
        // with A, B, C in the list, opening C gives C, A, B. Entries beyond MaxRecent drop off the
        // end.
        FRecent.removeAll(Path);
        FRecent.prepend(Path);
        while (FRecent.size() > MaxRecent) FRecent.removeLast();
        QSettings().setValue("recentFiles", FRecent);
    }
    // The menu is rebuilt from the list each time, so its order cannot drift from what is stored
    // in the settings.
    FRecentMenu->clear();
    for (const QString& R : FRecent)
        FRecentMenu->addAction(QFileInfo(R).fileName(), this, [this, R] {
            if (MayDiscard()) OpenFile(R);
        });
    FRecentMenu->setEnabled(!FRecent.isEmpty());
}

void TKLDesignerWindow::UpdateTitle() {
    QString Name = FFileName.isEmpty() ? tr("Untitled") : QFileInfo(FFileName).fileName();
    // An unsaved new document reads "Untitled* - Quillon Designer"; the star follows the editor's
    // Modified flag, so this must be called after each change of that flag or of the file name.
    setWindowTitle(Name + (FEditor->Modified ? "*" : "") + " - Quillon Designer");
}

void TKLDesignerWindow::UpdateActions() {
    // The template is tab 0 and cannot be closed, so the index alone tells whether the editor is
    // in front.
    const bool InTemplate = FTabs->currentIndex() == 0;
    const bool Running = PreviewRunning();
    Action("actUndo")->setEnabled(InTemplate && FEditor->UndoCount() > 0);
    const TCustomKLItemInfo* Current = FEditor->GetCurrentItem();
    // The item at the caret must exist and have a dialog registered for it; otherwise the command
    // would have nothing to open.
    Action("actObjectProperties")->setEnabled(InTemplate && Current && FindItemPropertiesForm(*Current));
    Action("actRedo")->setEnabled(InTemplate && FEditor->RedoCount() > 0);
    Action("actCut")->setEnabled(InTemplate && FEditor->SelectionExists());
    Action("actCopy")->setEnabled(InTemplate && FEditor->SelectionExists());
    Action("actSaveReport")->setEnabled(!InTemplate);
    // A preview may also be started while a report is shown, since it reads the template from the
    // editor and not from the current tab.
    Action("actPreview")->setEnabled(!Running);
    Action("actCancelPreview")->setEnabled(Running);
    // The report actions work on the template: with a report shown they wait.
    if (InTemplate)
        FBinder->UpdateActions();
    else
        for (int i = 0; i < FReportActions->ComponentCount(); ++i)
            if (auto* A = dynamic_cast<TCustomAction*>(FReportActions->Components(i))) A->SetEnabled(false);
}

void TKLDesignerWindow::ShowError(const QString& Text) {
    KLA_MessageBox(Text.toStdU16String(), u"Quillon Designer", 0x10);
}

// ------------------------------------------------------------------------------------------- data

bool TKLDesignerWindow::OpenDataBase(const QString& Name) {
    // The new provider is opened while still local, so a file that cannot be opened leaves the
    // present database in use.
    auto Provider = std::make_unique<TKLReportSQLiteDataProvider>(nullptr);
    try {
        // A file that cannot be read throws here, before the provider tries it, and ends in the
        // same message as a failed opening.
        KLCliCheckReadable(Local(Name));
        Provider->Open(Name.toStdU16String());
    } catch (const std::exception& E) {
        ShowError(tr("The database %1 cannot be opened: %2").arg(Name, QString::fromUtf8(E.what())));
        return false;
    }
    if (PreviewRunning()) CancelPreview();
    // Destroying the preview waits for its worker, which may still be reading from the old
    // provider. It must therefore happen before the next line replaces that provider.
    FPreview.reset();
    FProvider = std::move(Provider);
    ConnectReportActions();
    FDataBase = Name;
    FStatusData->setText(tr("Database: %1 (read-only)").arg(QFileInfo(Name).fileName()));
    UpdateActions();
    return true;
}

// ---------------------------------------------------------------------------------------- preview

bool TKLDesignerWindow::Preview() {
    if (PreviewRunning()) return false;
    FPreview = std::make_unique<TKLDesignerPreview>();
    FErrors->clear();
    // The handlers are set before Start, because the run can report as soon as it begins. They are
    // called on the main thread and may touch the widgets directly.
    FPreview->OnProgress = [this](int Percent) { FProgress->setValue(Percent); };
    FPreview->OnError = [this](const std::string& Line) { FErrors->addItem(QString::fromStdString(Line)); };
    FPreview->OnFinished = [this](std::unique_ptr<TCustomKalamos> Report) {
        FProgress->hide();
        FCancel->hide();
        // A null report covers both a cancelled and a failed run; the reasons reported along the
        // way are already in the list above this line.
        if (!Report) {
            FErrors->addItem(tr("The report run was stopped; no report was made."));
        } else {
            auto* Viewer = new TKLViewerWidget(FTabs);
            // The viewer takes over the report, which then lives until its tab is closed or the
            // window goes.
            Viewer->Own(std::move(Report));
            Viewer->SetPages(true);
            // The caption is worked out before the tab is added, so with no report open the first
            // one is named "Report 1". Making it current also triggers UpdateActions through the
            // tab signal.
            FTabs->setCurrentIndex(FTabs->addTab(Viewer, tr("Report %1").arg(PreviewCount() + 1)));
        }
        // The preview has already cleared its active flag at this point, so this enables the
        // Preview command again.
        UpdateActions();
    };
    // The template is handed over as text, so the user can go on editing while the worker builds
    // the report from its own copy.
    const std::string Template = FEditor->GetKLData().SaveKLFToString();
    if (!FPreview->Start(Template, FProvider.get())) {
        FErrors->addItem(tr("The report could not be started."));
        return false;
    }
    // Shown only after a successful start, because OnFinished, which hides these controls again,
    // is not called for a run that never began.
    FProgress->setValue(0);
    FProgress->show();
    FCancel->show();
    UpdateActions();
    return true;
}

bool TKLDesignerWindow::PreviewRunning() const {
    return FPreview && FPreview->Running();
}

void TKLDesignerWindow::CancelPreview() {
    // The run ends at its next progress or error report, so PreviewRunning can stay true for a
    // while after this call.
    if (FPreview) FPreview->Cancel();
}

int TKLDesignerWindow::PreviewCount() const {
    // The first tab is the template: three tabs mean two reports.
    return FTabs->count() - 1;
}

TKLViewerWidget* TKLDesignerWindow::PreviewViewer(int Index) const {
    // Index counts reports from 0, so the viewer is at tab Index + 1. With three tabs, 0 and 1 are
    // valid, while 2 and negative numbers give null.
    return Index >= 0 && Index + 1 < FTabs->count() ? dynamic_cast<TKLViewerWidget*>(FTabs->widget(Index + 1))
                                                    : nullptr;
}

bool TKLDesignerWindow::SaveReport(const QString& Name) {
    auto* Viewer = dynamic_cast<TKLViewerWidget*>(FTabs->currentWidget());
    // With no viewer in front, or with one that owns no report, there is nothing to save, and
    // false is returned without a message.
    if (!Viewer || !Viewer->OwnedDocument()) return false;
    try {
        KLCliSaveDocument(*Viewer->OwnedDocument(), Local(Name));
    } catch (const std::exception& E) {
        ShowError(QString::fromUtf8(E.what()));
        return false;
    }
    return true;
}

QStringList TKLDesignerWindow::Errors() const {
    QStringList Out;
    for (int i = 0; i < FErrors->count(); ++i) Out << FErrors->item(i)->text();
    return Out;
}

// ----------------------------------------------------------------------------------------- insert

void TKLDesignerWindow::InsertTable() {
    int Rows = 2, Cols = 3;
    // The limits are tested here as well, because AskTableSize can be replaced and need not have a
    // dialog's ranges.
    if (!AskTableSize(Rows, Cols) || Rows < 1 || Cols < 1) return;
    // The data at the caret may be that of a table cell instead of the whole document, and the new
    // table has to be created for the data that will hold it.
    TCustomKLData& Data = FEditor->GetCaretData();
    auto Table = std::make_unique<TKLTableItemInfo>(Rows, Cols, &Data);
    // Each cell gets an empty text item, as a new document does, so the caret can enter it.
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Cols; ++c) Table->GetCells(r, c)->AddNL(u"", 0, 0);
    // The table is moved away inside the function, so Edit may call it just once.
    FEditorWidget->Edit([&] { return FEditor->InsertItem(u"", std::move(Table)); });
}

void TKLDesignerWindow::InsertPicture() {
    QString Name = AskFileName(tr("Insert a picture"),
                               tr("Pictures (*.png *.jpg *.jpeg *.gif *.bmp);;All files (*)"), false);
    if (Name.isEmpty()) return;
    std::string Bytes;
    try {
        Bytes = KLCliReadFile(Local(Name));
    } catch (const std::exception& E) {
        return ShowError(QString::fromUtf8(E.what()));
    }
    auto Pic = std::make_unique<TKLGraphicItemInfo>();
    // The bytes decide the type, not the file name: a PNG picture stored as "x.jpg" is recognised
    // by its header and gets the extension "png".
    const TKLPictureHeader Header =
        KLReadPictureHeader({reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size()});
    static const std::pair<TKLGraphicType, const char*> Kinds[] = {
        {klgrtPng, "png"}, {klgrtJpeg, "jpg"}, {klgrtGif, "gif"}, {klgrtBitmap, "bmp"}};
    const char* Ext = nullptr;
    for (auto [Type, E] : Kinds)
        if (Header.Type == Type) Ext = E;
    // Ext is still null for a type outside the table, which also covers a file that is no picture.
    // Nothing has been inserted at this point.
    if (!Ext) return ShowError(tr("%1 is no picture this program can show.").arg(Name));
    // Moved only now, after the header has been read from the same bytes. The file's data is kept
    // as it is and not converted.
    Pic->Data = std::move(Bytes);
    Pic->Extension = Ext;
    Pic->GraphicWidth = Header.Width;
    Pic->GraphicHeight = Header.Height;
    FEditorWidget->Edit([&] { return FEditor->InsertItem(u"", std::move(Pic)); });
}

void TKLDesignerWindow::ChooseFont() {
    int StyleNo = 0;
    // Style 0 is the starting point unless the caret is on text. The style number of another item
    // need not be an index into the text styles.
    if (TCustomKLItemInfo* Item = FEditor->GetCurrentItem(); Item && Item->IsText()) StyleNo = Item->StyleNo;
    TKLStyle& Sheet = FEditor->GetKLStyle();
    // A number beyond the list falls back to a default font description instead of reading past
    // the end.
    TFontInfo Base = StyleNo < Sheet.TextStyles.Count() ? Sheet.TextStyles[StyleNo] : TFontInfo();
    QFont F(QString::fromStdU16String(Base.FontName), Base.Size);
    F.setBold(Base.Style & fsBold);
    F.setItalic(Base.Style & fsItalic);
    F.setUnderline(Base.Style & fsUnderline);
    if (!AskFont(F)) return;
    FEditorWidget->Edit([&] {
        // The function is given a style number in use and returns the one to use instead. It
        // starts from a copy of the old style, so properties the font dialog does not set, which
        // can differ between parts of the selection, are kept.
        return FEditor->ApplyTextStyle([&](int Old) {
            TFontInfo Info = Old < Sheet.TextStyles.Count() ? Sheet.TextStyles[Old] : TFontInfo();
            Info.FontName = F.family().toStdU16String();
            // Qt reports -1 for a font whose size was given in pixels, so the size is raised to at
            // least 1.
            Info.Size = std::max(1, F.pointSize());
            Info.Style = (F.bold() ? fsBold : 0) | (F.italic() ? fsItalic : 0) |
                         (F.underline() ? fsUnderline : 0) | (F.strikeOut() ? fsStrikeOut : 0);
            // An equal style is used again, so choosing the same font repeatedly does not make the
            // style list grow.
            for (int i = 0; i < Sheet.TextStyles.Count(); ++i)
                if (Sheet.TextStyles[i] == Info) return i;
            return Sheet.TextStyles.Add(Info);
        });
    });
}

void TKLDesignerWindow::ChooseParagraph() {
    int Alignment = 0;
    if (!AskAlignment(Alignment)) return;
    // The order must match the entries of AlignmentDialog, since the index chosen there is used
    // here: 2 is "Right" and gives klaRight.
    static const TKLAlignment Kinds[] = {klaLeft, klaCenter, klaRight, klaJustify};
    TKLStyle& Sheet = FEditor->GetKLStyle();
    FEditorWidget->Edit([&] {
        return FEditor->ApplyParaStyle([&](int Old) {
            TParaInfo Info =
                Old >= 0 && Old < int(Sheet.ParaStyles.size()) ? Sheet.ParaStyles[Old] : TParaInfo();
            // AskAlignment can be replaced, so the index is forced into the four entries: 9 would
            // count as 3, which is klaJustify.
            Info.Alignment = Kinds[std::clamp(Alignment, 0, 3)];
            for (size_t i = 0; i < Sheet.ParaStyles.size(); ++i)
                if (Sheet.ParaStyles[i] == Info) return int(i);
            Sheet.ParaStyles.push_back(Info);
            // The new style is the last one: if three styles exist and none matches, the list
            // grows to four and the result is 3.
            return int(Sheet.ParaStyles.size()) - 1;
        });
    });
}
