// pellumo: two players at one screen.
#include "Forms.h"
#include "main.h"
#include "QuitOnSignals.h"

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    app.SetTitle(QStringLiteral("Pellumo"));
    TQuitOnSignals quitOnSignals; // ended by the session or a terminal as by Exit
    try {
        TForm1 Form1;
        Form1.show();
        return app.exec();
    } catch (const std::exception& e) {
        ShowException(e);
        return 1;
    }
}
