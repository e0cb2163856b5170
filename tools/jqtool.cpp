// SPDX-License-Identifier: GPL-2.0-or-later
// jqtool: the authoring tool. A table of commands; each lives in its own file.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/commands.h"

namespace {

// Finds the command named by the first argument in a constant table and hands it the rest of the
// command line. The same rows supply the help: PrintCommands lists them all, and PrintUsage prints
// one, with Reindent fitting the row's texts to that layout. main answers the general help and
// --version itself, before the lookup. A command's own --help is answered from its row unless the
// row is marked as having a longer one.
struct Command {
    const char* name;
    // Called with argv[0] as the command's name, not the program's; the result becomes the exit
    // status.
    int (*run)(int argc, char** argv);
    // Further lines, here and in the summary, carry 11 spaces after the newline to line up in the
    // list of commands.
    const char* usage;     // arguments, after the command name
    const char* summary;
    // When true, main passes --help on instead of printing the row. Rows may leave it out, which
    // means false.
    bool ownHelp = false;  // the command prints a longer --help of its own
};

// Add a command here: name, function, arguments, one line of what it does.
const Command kCommands[] = {
    {"pack", CmdPack, "[--store] OUT FILE...",
     "write an archive; entries LZO1X-compressed when smaller (--store: all plain); OUT itself,\n"
     "           when a glob names it, is left out and said so; folders are refused"},
    {"list", CmdList, "ARCHIVE", "one line per entry: name, size, stored size, plain or compressed"},
    {"unpack", CmdUnpack, "ARCHIVE DIR", "write every entry that can be fetched to DIR/name"},
    {"png2btm", CmdPng2Btm, "IN.png OUT.btm [--background #RRGGBB] [--dither]",
     "PNG to picture: RGB565 rounded; alpha 0 -> 0 (the key); partial alpha blended on\n"
     "           --background, refused without it; --dither against banding", true},
    {"btm2png", CmdBtm2Png, "IN.btm OUT.png",
     "picture to RGBA PNG: 0 transparent, others opaque; length must be 4 + 2 x w x h", true},
    {"font", CmdFont,
     "SOURCE OUT [--size PX] [--color #RRGGBB | --gradient #TOP #BOTTOM] [--background #RRGGBB]\n"
     "           [--shadow] [--shadow-color #RRGGBB] [--bold] [--codepage NAME] [--preview OUT.png]",
     "OUT.jqf and OUT.jqs (256 cells of 10 x 13) from a TrueType/OpenType or BDF font;\n"
     "           code page default 437; antialiasing blended on --background (default #101018)", true},
    {"doc", CmdDoc, "SOURCE OUT.jqa [--fonts DIR] [--pictures DIR] [--codepage CP] [--transliterate]",
     "compile a document from its UTF-8 text source (format: README.md); every error and\n"
     "           warning as FILE:LINE:COLUMN: error|warning: message; no OUT on an error;\n"
     "           --transliterate: letters the code page lacks as their stand-ins ('-' for '\xE2\x80\x93')"},
    {"dump", CmdDump, "DOC.jqa | SOURCE DOC [--codepage CP]",
     "list a document: header, page table, text codes, pictures, links; status 1 when the\n"
     "           bytes are no document", true},
    {"render", CmdRender, "SOURCE DOC PAGE OUT.png",
     "one page as the reader draws it (fresh viewer, font 1) to a 640 x 320 RGBA PNG;\n"
     "           SOURCE: an archive or a folder of loose files"},
    {"check", CmdCheck, "SOURCE",
     "check an issue (an archive, or a folder of loose files) as the reader would use it: one line\n"
     "           per error or warning on standard output; status 1 on an error, else 0", true},
    {"export", CmdExport,
     "SOURCE DIR [--codepage CP] [--audio-seconds N] [--live READER]\n"
     "           [--pagefind PROGRAM | --no-search] [--url URL]",
     "the issue as a static web site in DIR: a page per document page, its picture with the links\n"
     "           and its text reflowed, in the issue's language (web.txt); Ogg audio of each tune once\n"
     "           through (at most N s, default 600; 0: no limit); notes also in DIR/report.txt;\n"
     "           --live: a web build of the reader (the folder make web writes) in DIR/live with the\n"
     "           issue, linked from every page; --pagefind: the search index (default: pagefind on the PATH);\n"
     "           --url: the address it will be published at, for sitemap.xml"},
    {"new", CmdNew, "DIR",
     "a starter issue project in DIR (new or empty) that builds and checks clean: placeholder\n"
     "           pictures, five DejaVu fonts, the reader's documents, two tunes, a README"},
    {"build", CmdBuild, "DIR [OUT] [--work FOLDER] [--fast]",
     "an issue project (DIR/issue.txt and its sources) into OUT (default DIR/jq_ruvo.dat):\n"
     "           compiled, packed, checked; only what changed is redone, in FOLDER (default work/\n"
     "           beside OUT, the build's own); every error and warning as FILE:LINE:COLUMN:\n"
     "           error|warning: message; OUT is not written on an error. --fast packs with\n"
     "           LZO1X-1 (for drafts; the preview's) instead of the best but slow LZO1X-999"},
    {"preview", CmdPreview,
     "DIR [OUT] [--work FOLDER] [--port N] [--open DOC.jqa[#PAGE]] [--window | --no-window]\n"
     "           [--no-web]",
     "build, then build again on every save of a source, and show the page being edited: the\n"
     "           reader in its window restarted there, and the web export on http://127.0.0.1:N/\n"
     "           (default 8765), which follows; errors in the terminal and over the web page"},
    {"library", CmdLibrary,
     "LIST DIR [--work FOLDER] [--live READER] [--pagefind PROGRAM | --no-search] [--audio-seconds N]",
     "the issues LIST names (archives or issue projects: NUMBER | DATE | SOURCE [| TITLE [| LANG]])\n"
     "           as one static site in DIR: a shelf of covers, newest first, each issue's web edition in\n"
     "           DIR/NUMBER, search across all issues, an Atom feed; only what changed is made again\n"
     "           (the state in FOLDER, default work/ beside DIR); nothing written on an error;\n"
     "           --live: one web reader (build-web/site) for every issue"},
};

// Names match exactly, with no abbreviations and with case mattering. The pointer leads into the
// constant table, so it stays valid for the whole run; null means there is no such command.
const Command* FindCommand(const char* name) {
    for (const Command& command : kCommands)
        if (std::strcmp(command.name, name) == 0) return &command;
    return nullptr;
}

// The caller picks the stream: standard output when help was asked for, standard error when the
// command is missing.
void PrintCommands(FILE* out) {
    std::fprintf(out, "usage: jqtool COMMAND ARGS...   (jqtool COMMAND --help for one command; jqtool --version)\n\n"
                      "commands:\n");
    // Two spaces, a name padded to 8 and one space make 11 columns, the same indent the table's
    // texts use for their further lines. A name longer than 8 would push its usage out of line.
    for (const Command& command : kCommands)
        std::fprintf(out, "  %-8s %s\n           %s\n", command.name, command.usage, command.summary);
}

}  // namespace

// The table's texts are indented for the list of commands; one command's help starts its
// usage's lines under the arguments and its summary's at the margin.
std::string Reindent(const char* text, size_t indent) {
    std::string out;
    // Copies the text, and after each newline drops the spaces that follow and puts in indent new
    // ones. With an indent of 2, a line break followed by 11 spaces becomes one followed by 2.
    // Spaces elsewhere are kept.
    for (const char* p = text; *p; p++) {
        out += *p;
        if (*p != '\n') continue;
        while (p[1] == ' ') p++;
        // Also runs after a newline at the very end, which would leave trailing spaces; the texts
        // in the table do not end in one.
        out.append(indent, ' ');
    }
    return out;
}

// Returns an exit status: 0 once the help is printed, or 1, with nothing printed, for a name that
// is not in the table.
int PrintUsage(const char* name) {
    const Command* command = FindCommand(name);
    if (command == nullptr) return 1;
    // The length of this prefix is the indent for the usage's further lines. For "pack" it is
    // "usage: jqtool pack ", 19 characters, so they start in column 20, under the first argument.
    const std::string usage = "usage: jqtool " + std::string(command->name) + " ";
    std::printf("%s%s\n%s\n", usage.c_str(), Reindent(command->usage, usage.size()).c_str(),
                Reindent(command->summary, 0).c_str());
    return 0;
}

int main(int argc, char** argv) {
    // Without a command there is nothing to run, so the list goes to standard error with status 1.
    // This test also makes reading argv[1] below valid.
    if (argc < 2) {
        PrintCommands(stderr);
        return 1;
    }
    // These words are tested before the table, so a command named "help" would never be reached.
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "help") == 0) {
        PrintCommands(stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        // JQ_VERSION has to be a string literal, as it is joined to the text at compile time.
        std::puts("jqtool " JQ_VERSION);
        return 0;
    }
    const Command* command = FindCommand(argv[1]);
    if (command == nullptr) {
        std::fprintf(stderr, "jqtool: unknown command '%s' (jqtool --help lists them)\n", argv[1]);
        return 1;
    }
    // Both calls shift the arguments by one: for "jqtool list --help", argc is 3 here, and the
    // command's view is 2 arguments, "list" and "--help". For a command with ownHelp the test is
    // skipped, and --help reaches it like any other argument.
    if (!command->ownHelp && WantsHelp(argc - 1, argv + 1)) return PrintUsage(command->name);
    return command->run(argc - 1, argv + 1);
}
