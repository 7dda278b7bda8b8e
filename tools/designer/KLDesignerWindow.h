// KLDesignerWindow.h — the designer's main window: the template in the on-screen editor, menus and
// tool bars of the editing actions, files in every format the document layer reads and writes, recent
// files, an unsaved-changes prompt, a SQLite database opened read-only, and report previews run in a
// worker thread and shown in viewer tabs from which they can be saved.
//
// File and message dialogs go through hooks, so that a script (or a test) can answer them.
#pragma once
#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>

#include "rtl/KLObject.h"  // TClass

class TCustomKalamosEdit;
class TCustomKalamos;
class TKLEditorWidget;
class TKLViewerWidget;
class TKLReportSQLiteDataProvider;
class TKLDesignerPreview;
class TCustomAction;
class TKLActionBinder;
class TdmReportActions;
class TklrActionReportWizard;
class TKLReportUserLinksDataProvider;
class QToolBar;
class QAction;
class QFont;
class QLabel;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolBar;
class TComponent;
class TKLActionBinder;

class TKLDesignerWindow : public QMainWindow {
public:
    explicit TKLDesignerWindow(QWidget* Parent = nullptr);
    ~TKLDesignerWindow() override;

    // Asks for a file name: Save false to open one, true to write one. Empty: cancelled. The default
    // shows a file dialog.
    std::function<QString(const QString& Caption, const QString& Filter, bool Save)> AskFileName;
    // Ask for a table's size, a paragraph alignment (0 left, 1 centre, 2 right, 3 justified) and a
    // font, starting from the values given; false: cancelled. The defaults show dialogs.
    std::function<bool(int& Rows, int& Cols)> AskTableSize;
    std::function<bool(int& Alignment)> AskAlignment;
    std::function<bool(QFont& Font)> AskFont;

    // --- files (false, with the reason in a message box, when it fails; the document is kept then)
    void NewDocument();
    bool OpenFile(const QString& FileName);
    bool SaveFile(const QString& FileName);  // the format by the extension; .pdf exports the pages
    bool Save();                             // under the current name, else as Save As
    bool SaveAs();
    // True when the document may be dropped: unchanged, saved, or the user said so.
    bool MayDiscard();
    QString FileName() const { return FFileName; }
    QStringList RecentFiles() const { return FRecent; }

    // --- data
    bool OpenDataBase(const QString& FileName);
    TKLReportSQLiteDataProvider* DataProvider() const { return FProvider.get(); }

    // --- report preview
    // Starts a run; the report opens in a new tab when it is done.
    bool Preview();
    bool PreviewRunning() const;
    void CancelPreview();
    // The preview tabs' viewer, the latest last.
    TKLViewerWidget* PreviewViewer(int Index) const;
    int PreviewCount() const;
    // Saves the report of the current preview tab.
    bool SaveReport(const QString& FileName);
    QStringList Errors() const;

    TKLEditorWidget& Editor() const { return *FEditorWidget; }
    TCustomKalamosEdit& Document() const { return *FEditor; }
    QTabWidget& Tabs() const { return *FTabs; }
    // The action named by its object name ("actOpen", "actPreview", "actReportInsertTable",
    // "actInsertShape", ...).
    QAction* Action(const char* Name) const;
    // The library's actions that the Insert, Report and Table menus and the tool bars show: the preset
    // instances of the actions module, of the classes the design-time registry lists.
    TdmReportActions& ReportActions() const { return *FReportActions; }

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    std::unique_ptr<TCustomKalamosEdit> FEditor;
    TKLEditorWidget* FEditorWidget;
    QTabWidget* FTabs;
    QListWidget* FErrors;
    QProgressBar* FProgress;
    QPushButton* FCancel;
    QLabel* FStatusCaret;
    QLabel* FStatusData;
    QMenu* FRecentMenu;
    std::unique_ptr<TKLReportSQLiteDataProvider> FProvider;
    std::unique_ptr<TKLDesignerPreview> FPreview;
    // The library's actions, their widget actions and updates; the actions work on FEditor.
    std::unique_ptr<TdmReportActions> FReportActions;
    std::unique_ptr<TKLActionBinder> FBinder;
    bool FOutsideChange = false;  // the document changed other than through the editor widget
    // The report wizard (owned by FReportActions) reads the database through a view whose
    // master-detail links the user chooses in the wizard.
    TklrActionReportWizard* FActionReportWizard = nullptr;
    std::unique_ptr<TKLReportUserLinksDataProvider> FWizardLinks;
    QString FFileName, FDataBase;
    QStringList FRecent;

    void BuildActions();
    // The registered actions in the Insert ("KLE Insert"), Report and Table ("Quillon") menus and on
    // the tool bars, in the registry's order: those on the table at the caret in the Table menu.
    void BuildReportMenu(QMenu& Menu, QToolBar& Bar);
    void BuildTableMenu(QMenu& Menu, QToolBar& Bar);
    // Adds the registered actions of Category that Take accepts (all without it) to Menu and Bar.
    void AddRegisteredActions(const char16_t* Category, QMenu& Menu, QToolBar& Bar,
                              const std::function<bool(TClass)>& Take = nullptr);
    // Shows Action in Menu (and on Bar when given); its document changes are shown once it has run.
    QAction* AddReportAction(TCustomAction& Action, QMenu& Menu, QToolBar* Bar);
    // Gives every report action that has a DataProvider the database's provider (nullptr: none).
    void ConnectReportActions();
    void AddRecent(const QString& FileName);
    void UpdateTitle();
    void UpdateActions();
    void ShowError(const QString& Text);
    void InsertTable();
    void InsertPicture();
    void ChooseFont();
    void ChooseParagraph();
};
