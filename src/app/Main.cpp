/*
 * Answers --help, --version or bad arguments without a display, otherwise runs the wxWidgets App.
 */
#include "app/App.h"
#include "app/CommandLine.h"

wxIMPLEMENT_APP_NO_MAIN(App);

int main(int argc, char** argv)
{
    const int status = AnswerWithoutDisplay(argc, argv);
    if (status >= 0)
        return status;
    return wxEntry(argc, argv);
}
