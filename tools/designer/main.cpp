// quillon-designer — the program in which a person designs report templates.
//   quillon-designer [TEMPLATE] [--db FILE]
#include <QApplication>
#include <QMessageBox>
#include <exception>
#include <iostream>

#include "KLDesignerWindow.h"
#include "QuillonUIStartup.h"

// Starts the designer window from the command line. The QApplication comes first, since Qt needs
// it before any widget, then the library start-up, whose failure ends the program with status 2.
// The database and the template are opened before the window is shown and the event loop runs.
int main(int argc, char** argv) {
    QApplication App(argc, argv);
    QApplication::setOrganizationName("Quillon");
    QApplication::setApplicationName("Quillon Designer");
    try {
        QuillonUIStartup();
    } catch (const std::exception& E) {
        std::cerr << "quillon-designer: the library could not start: " << E.what() << '\n';
        return 2;
    }
    QString Template, DataBase;
    const QStringList Args = QApplication::arguments();
    for (int i = 1; i < Args.size(); ++i) {
        // A --db in last place has no value, so it falls through to the branch for dashes and ends
        // with the usage text and status 2.
        if (Args[i] == "--db" && i + 1 < Args.size())
            DataBase = Args[++i];
        else if (Args[i] == "--help" || Args[i] == "-h" || Args[i].startsWith("-")) {
            std::cerr << "usage: quillon-designer [TEMPLATE] [--db FILE]\n";
            return Args[i] == "--help" || Args[i] == "-h" ? 0 : 2;
        } else if (Template.isEmpty())
            Template = Args[i];
        else {
            std::cerr << "usage: quillon-designer [TEMPLATE] [--db FILE]\n";
            return 2;
        }
    }
    TKLDesignerWindow Window;
    if (!DataBase.isEmpty()) Window.OpenDataBase(DataBase);
    if (!Template.isEmpty()) Window.OpenFile(Template);
    Window.show();
    return App.exec();
}
