// Lumora: projects church-song texts during a service.

#include "platform/gui/uQtUiServices.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Lumora64");
    tQtUiServices ui;
    tUiServicesScope uiScope(ui);

    QLabel window("Lumora");
    window.show();
    return app.exec();
}
