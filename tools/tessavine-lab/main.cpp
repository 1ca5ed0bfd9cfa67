// Controls a device lab: plug and unplug devices, look at what the client wrote.
#include "app/paths.h"
#include "lab_commands.h"

#include <QCoreApplication>
#include <QDir>

namespace {

// This usage text goes to stderr, both for --help and when no command is given.
const char* const Usage = "usage: tessavine-lab [--lab FILE] COMMAND\n"
                          "  list                      devices, plugged or not, version, serial, frames\n"
                          "  plug ID | unplug ID       plug or unplug a device\n"
                          "  memory ID [ADDRESS [SIZE]] hex dump of device memory (ADDRESS hex, default 0 256)\n"
                          "  poke ID ADDRESS BYTES     change memory behind the client's back (ADDRESS hex, BYTES \"0A,FF\")\n"
                          "  poke-property ID PROPERTY BYTES\n"
                          "                            change a property (0-255) behind the client's back\n"
                          "  frame ID                  frame count and the last lighting frame\n"
                          "  show ID                   state: version, properties, resets, writes, update log\n"
                          "  wipe ID                   memory, properties, serial back to the lab's first state\n"
                          "  corrupt-next-write ID     the next memory or property write lands with one byte flipped\n"
                          "  focus PROGRAM             the console's active window is now PROGRAM's (\"\" for none)\n"
                          "  check                     validate the lab file\n"
                          "The lab is --lab FILE, else $TESSAVINE_LAB, else the client's default lab: lab/default-lab.json\n"
                          "beside the program, or the installed client's copy of it in its state folder.\n";

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // $TESSAVINE_LAB is read first, and a --lab followed by a value overrides it from anywhere in
    // the arguments.
    QString labPath = qEnvironmentVariable("TESSAVINE_LAB");
    const int labOption = args.indexOf(QStringLiteral("--lab"));
    if (labOption >= 0 && labOption + 1 < args.size()) {
        labPath = args.at(labOption + 1);
        // The option and its value are removed, leaving only the command. A --lab with nothing
        // after it stays in args and is read as part of the command.
        args.erase(args.begin() + labOption, args.begin() + labOption + 2);
    }
    QTextStream out(stdout);
    QTextStream err(stderr);
    // The default lab is used only when neither --lab nor the variable named a file.
    if (labPath.isEmpty()) {
        // The same lab the client simulates when none is named, copied out of a read-only installation.
        const Paths paths = currentPaths(QString());
        labPath = paths.defaultLab();
        // A failed preparation is only reported; the command still runs against the default path.
        if (QString error; !prepareDefaultLab(paths, &error))
            err << "tessavine-lab: " << error << "\n";
    }
    // Only a first word of --help counts as a request for help. No command at all exits 1, while
    // --help exits 0.
    if (args.isEmpty() || args.first() == QLatin1String("--help")) {
        err << Usage;
        return args.isEmpty() ? 1 : 0;
    }
    return runLabCommand(labPath, args, out, err);
}
