// pellumo: two players at one screen.
#include "Forms.h"
#include "main.h"

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    app.SetTitle(QStringLiteral("Pellumo"));
    try {
        TForm1 Form1;
        Form1.show();
        return app.exec();
    } catch (const std::exception& e) {
        ShowException(e);
        return 1;
    }
}
