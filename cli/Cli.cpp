/*
 * Turns a command line into one call of a Run function and an exit code. RunCommandLine registers
 * every subcommand with CLI11, binding its options to local structs, and each subcommand's
 * callback merely stores a closure in a shared variable. Once parsing has succeeded, that closure
 * runs, so a command sees its options complete. Parse errors, and requests for help or the
 * version, go to ReportParseError instead, which picks the stream, the text and the exit code.
 * Messages pass through a stream that puts the program's name before each line, while results go
 * to the plain output stream.
 */
#include "cli/Cli.h"

#include <CLI/CLI.hpp>

#include <exception>
#include <functional>
#include <map>
#include <new>

#include "cli/Commands.h"
#include "cli/Diff.h"
#include "cli/Grep.h"
#include "cli/Manifest.h"
#include "cli/Messages.h"
#include "cli/Mount.h"
#include "support/Appinfo.h"

namespace twCli {

namespace {

// Used for the message prefix, the version text and the help hint, so these cannot drift apart.
constexpr const char* kProgramName = "tovrel-cli";

// The commands, comma-separated, for a message.
std::string CommandNames(CLI::App& app) {
    // The names are read from the parser itself, so a command added in RunCommandLine appears in
    // the message without a second list to keep up.
    std::string names;
    // The empty filter matters: with it CLI11 returns all registered subcommands, while the call
    // without an argument returns just those found on the command line, which here would be none.
    for (const CLI::App* command : app.get_subcommands({})) {
        // The separator goes before each name but the first, so the text starts as "info, list,
        // tree" and has no trailing comma.
        names += (names.empty() ? "" : ", ") + command->get_name();
    }
    return names;
}

// The first argument that is not an option: the command the user meant, if any.
const char* FirstWord(int argc, const char* const* argv) {
    // Starts at 1 because argv[0] is the program. For "tovrel-cli --bogus unpack a.pak" this skips
    // --bogus and returns "unpack". With nothing but options the result is null, which the caller
    // reports as no command given.
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '-') return argv[i];
    }
    return nullptr;
}

// A mistake on the command line: what is wrong, and where help is. The help itself (asked
// for, or --version) goes to out.
int ReportParseError(CLI::App& app, const CLI::ParseError& e, int argc, const char* const* argv,
                     std::ostream& out, std::ostream& err) {
    // CLI11 throws for --help and --version too, with the exit code for success. They are not
    // mistakes, so app.exit prints their text and the program ends with kExitOk.
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
        app.exit(e, out, err);
        return kExitOk;
    }
    std::string help = kProgramName;
    // Without an argument get_subcommands lists what was parsed, so an empty list means that no
    // command was recognised. CLI11's own message is not used in this case, as the list of
    // commands says more.
    if (app.get_subcommands().empty()) {
        // No command was recognised: say which ones there are.
        if (const char* word = FirstWord(argc, argv)) {
            err << "unknown command \"" << TextField(word) << "\"; the commands are "
                << CommandNames(app) << "\n";
        } else {
            err << "no command given; the commands are " << CommandNames(app) << "\n";
        }
    } else {
        // A command was recognised but its arguments were wrong, so the hint names that command:
        // for a bad option of extract it reads "tovrel-cli extract --help".
        help += " " + app.get_subcommands().front()->get_name();
        err << e.what() << "\n";
    }
    err << "try \"" << help << " --help\"\n";
    // CLI11 has a different code for each kind of error; callers of this program see this single
    // one for all of them.
    return kExitUnusable;
}

}  // namespace

// The options are locals of this function and the stored closures refer to them by reference. That
// works because the closure is called before the function returns; it must not be kept or run on
// another thread that outlives this call.
int RunCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& rawErr,
                   bool progress) {
    // Every message line names the program, as tools' messages do.
    PrefixedLines messages(rawErr, std::string(kProgramName) + ": ");
    // Writes through the prefixing buffer declared just before it, so the buffer is destroyed
    // after the stream that uses it.
    std::ostream err(&messages);
    CLI::App app{"Reads, checks, extracts and builds PAK archives."};
    app.name(kProgramName);
    // Exactly one command per run. Naming none is a parse error, and the variables shared between
    // commands below rely on there being just one.
    app.require_subcommand(1);
    // An option that a subcommand does not know is an error there and is not tried on the main
    // program: "info a.pak --version" fails instead of printing the version. Subcommands copy this
    // setting when they are added, so it has to come before them.
    app.fallthrough(false);
    app.set_version_flag("--version", std::string(kProgramName) + " " + GetPackageVersion());

    // Commands get the prefixing err, not rawErr, so their messages look like those of the parser.
    CommandIo io{out, err, progress};
    // Set by the chosen subcommand's callback during parsing and called after it. This keeps the
    // command's own exceptions out of the handler for parse errors.
    std::function<int()> command;
    // Shared by info, tree and cat, which is possible because only one command is parsed per run.
    std::string archive;

    auto* info =
        app.add_subcommand("info", "Path, compression, entry and folder counts, total size");
    info->add_option("ARCHIVE", archive, "The archive")->required();
    // The pattern of every command: the outer lambda runs inside app.parse and stores the inner
    // one, which does the work later.
    info->callback([&] { command = [&] { return RunInfo(archive, io); }; });

    ListOptions list;
    auto* listCommand = app.add_subcommand(
        "list", "One line per entry in directory order: index, path, offset, size, checksum");
    listCommand->add_option("ARCHIVE", list.archive, "The archive")->required();
    listCommand->add_option("--folder", list.folder,
                            "Only the files directly in this folder (letter case ignored)");
    auto* json =
        listCommand->add_flag("--json", list.json, "An array of JSON objects instead of lines");
    auto* names = listCommand->add_flag("--names", list.names, "Only the paths, one per line")
                      ->excludes(json);
    // With the exclusion on --names above, this makes the three output forms mutually exclusive;
    // any two together are refused by the parser before RunList is reached.
    listCommand->add_flag("--null", list.null, "Only the paths as they are, each ended by a NUL")
        ->excludes(json)
        ->excludes(names);
    listCommand->add_option("--glob", list.glob,
                            "Only paths matching this pattern (* and ?, letter case ignored)");
    listCommand->callback([&] { command = [&] { return RunList(list, io); }; });

    auto* tree = app.add_subcommand("tree", "The folder tree, one folder path per line");
    tree->add_option("ARCHIVE", archive, "The archive")->required();
    tree->callback([&] { command = [&] { return RunTree(archive, io); }; });

    std::string entry;
    auto* cat = app.add_subcommand("cat", "Writes an entry's bytes to standard output");
    cat->add_option("ARCHIVE", archive, "The archive")->required();
    cat->add_option("ENTRY", entry, "The entry's archive path")->required();
    cat->callback([&] { command = [&] { return RunCat(archive, entry, io); }; });

    ExtractOptions extract;
    auto* extractCommand = app.add_subcommand(
        "extract", "Extracts entries into a folder, recreating their folders inside it");
    extractCommand->add_option("ARCHIVE", extract.archive, "The archive")->required();
    // Positionals are filled in the order they are declared: the first bare word is the archive
    // and the ones after it are entries.
    extractCommand->add_option("ENTRY", extract.entries, "Entries to extract (default: all)");
    extractCommand->add_option("--folder", extract.folder,
                               "Extract this folder and its subfolders");
    extractCommand
        ->add_option("--files-from", extract.filesFrom,
                     "Also the entries named in FILE, one per line (-: standard input)")
        ->type_name("FILE");
    extractCommand->add_flag("--null", extract.null,
                             "Names in the --files-from file are each ended by a NUL");
    extractCommand->add_option("-o,--output", extract.outputFolder,
                               "The output folder (default: the current folder)");
    // The range is inclusive, so 0 passes and 65 is a parse error.
    extractCommand->add_option("-j,--jobs", extract.jobs, "Workers (default: one per core)")
        ->check(CLI::Range(0, 64));
    extractCommand->add_option(
        "--glob", extract.globs,
        "Only paths matching this pattern (* and ?, letter case ignored); may be repeated");
    extractCommand->add_option("--exclude", extract.excludes,
                               "Not the paths matching this pattern (as --glob); may be repeated");
    extractCommand->add_option("--changed-since", extract.changedSince,
                               "Only entries added or changed since this older archive");
    // The words accepted by --existing and the values they become. A new choice also needs its
    // word in the type_name and help text below, which are written out by hand.
    const std::map<std::string, twJobs::ExistingFiles> existingChoices{
        {"replace", twJobs::ExistingFiles::Replace},
        {"skip", twJobs::ExistingFiles::Skip},
        {"keep-both", twJobs::ExistingFiles::KeepBoth}};
    // The transformer replaces the word by its enum value before it is stored, so "KEEP-BOTH"
    // gives KeepBoth, and it rejects words not in the map. The pointer is kept for the exclusion
    // on --keep.
    auto* existing =
        extractCommand
            ->add_option("--existing", extract.existing,
                         "What to do with a file already at an entry's path: replace it, skip "
                         "the entry, or keep both (the entry as \"name (2).ext\"); default: "
                         "replace")
            ->transform(CLI::CheckedTransformer(existingChoices, CLI::ignore_case))
            ->type_name("replace|skip|keep-both");
    // A short form that writes the same field as --existing. Excluding that option means the
    // result never depends on which of the two came last.
    extractCommand
        ->add_flag_callback(
            "-k,--keep", [&] { extract.existing = twJobs::ExistingFiles::Skip; },
            "Leave files already at an entry's path as they are (--existing skip)")
        ->excludes(existing);
    extractCommand->add_flag("--flat", extract.flat,
                             "Without the archive's folders: every file by its name in the output "
                             "folder (files of one name go by --existing)");
    auto* quiet = extractCommand->add_flag("-q,--quiet", extract.quiet, "Only errors");
    extractCommand
        ->add_flag("-v,--verbose", extract.verbose,
                   "The path of each entry written, on standard output")
        ->excludes(quiet);
    extractCommand->callback([&] {
        command = [&] {
            // These rules join several options, so they are tested once all are parsed and before
            // RunExtract starts. "extract a.pak x.txt --folder data" ends here with kExitUnusable,
            // the same code as a parse error; --folder alone passes.
            if ((!extract.entries.empty() || extract.filesFrom) && extract.folder) {
                err << "Name entries or a --folder, not both\n";
                return kExitUnusable;
            }
            if (extract.null && !extract.filesFrom) {
                err << "--null is for --files-from\n";
                return kExitUnusable;
            }
            return RunExtract(extract, io);
        };
    });

    ValidateOptions validate;
    auto* validateCommand = app.add_subcommand(
        "validate", "Compares every entry's (or the named entries') checksum with the stored one");
    validateCommand->add_option("ARCHIVE", validate.archive, "The archive")->required();
    validateCommand->add_option("ENTRY", validate.entries, "Entries to check (default: all)");
    validateCommand->add_option("-j,--jobs", validate.jobs, "Workers (default: one per core)")
        ->check(CLI::Range(0, 64));
    validateCommand->callback([&] { command = [&] { return RunValidate(validate, io); }; });

    PreviewOptions preview;
    auto* previewCommand =
        app.add_subcommand("preview", "Writes an entry's picture (PNG, DDS, asset image) as PNG");
    previewCommand->add_option("ARCHIVE", preview.archive, "The archive")->required();
    previewCommand->add_option("ENTRY", preview.entry, "The entry's archive path")->required();
    // Required although it is written as an option, so the parser refuses a preview without a
    // target file.
    previewCommand->add_option("-o,--output", preview.output, "The PNG file to write")->required();
    previewCommand->add_option("--size", preview.size, "Scale to WIDTHxHEIGHT, e.g. 128x128");
    previewCommand->add_option("--key-phrase", preview.keyPhrase,
                               "The phrase of the asset image key (default: the built-in one)");
    previewCommand->callback([&] { command = [&] { return RunPreview(preview, io); }; });

    PackOptions pack;
    auto* packCommand = app.add_subcommand("pack", "Builds an archive from the files of a folder");
    packCommand->add_option("DIR", pack.folder, "The folder to pack")->required();
    packCommand->add_option("-o,--output", pack.archive, "The archive to write")->required();
    packCommand->add_flag("--stored", pack.stored, "Store the data without compression");
    packCommand->add_option("--level", pack.level, "Compression level, 1 to 12 (default 6)")
        ->check(CLI::Range(1, 12));
    packCommand->add_option("-j,--jobs", pack.jobs, "Compression workers (default: one per core)")
        ->check(CLI::Range(0, 64));
    packCommand->callback([&] { command = [&] { return RunPack(pack, io); }; });

    DiffOptions diff;
    auto* diffCommand =
        app.add_subcommand("diff", "Entries added, removed, changed or moved between two archives");
    diffCommand->add_option("OLD", diff.older, "The older archive")->required();
    diffCommand->add_option("NEW", diff.newer, "The newer archive")->required();
    diffCommand->add_option("--folder", diff.folder, "Compare this folder and its subfolders");
    diffCommand->add_flag("--json", diff.json, "A JSON object instead of lines");
    diffCommand->callback([&] { command = [&] { return RunDiff(diff, io); }; });

    ManifestOptions manifest;
    auto* manifestCommand = app.add_subcommand(
        "manifest", "SHA-256 lines of every file extract would write, as sha256sum writes them");
    manifestCommand->add_option("ARCHIVE", manifest.archive, "The archive")->required();
    manifestCommand->add_option("--folder", manifest.folder, "Only this folder and its subfolders");
    manifestCommand->add_option("-j,--jobs", manifest.jobs, "Workers (default: one per core)")
        ->check(CLI::Range(0, 64));
    manifestCommand->callback([&] { command = [&] { return RunManifest(manifest, io); }; });

    VerifyTreeOptions verifyTree;
    auto* verifyTreeCommand = app.add_subcommand(
        "verify-tree", "Files missing, different or extra in a folder extracted from the archive");
    verifyTreeCommand->add_option("ARCHIVE", verifyTree.archive, "The archive")->required();
    verifyTreeCommand->add_option("DIR", verifyTree.folder, "The extracted folder")->required();
    verifyTreeCommand->add_flag("--json", verifyTree.json, "A JSON object instead of lines");
    verifyTreeCommand->add_option("-j,--jobs", verifyTree.jobs, "Workers (default: one per core)")
        ->check(CLI::Range(0, 64));
    verifyTreeCommand->callback([&] { command = [&] { return RunVerifyTree(verifyTree, io); }; });

    GrepOptions grep;
    auto* grepCommand = app.add_subcommand(
        "grep", "Searches the bytes of every entry: path:line:text, or binary match at offset N");
    // PATTERN is declared before ARCHIVE, so "grep foo a.pak" looks for foo in a.pak. Swapping the
    // two declarations would swap the meaning of the words.
    grepCommand->add_option("PATTERN", grep.pattern, "What to look for")->required();
    grepCommand->add_option("ARCHIVE", grep.archive, "The archive")->required();
    grepCommand->add_flag("-i,--ignore-case", grep.ignoreCase, "Letter case ignored");
    auto* fixed = grepCommand->add_flag("-F,--fixed-strings", grep.fixed, "PATTERN is a string");
    grepCommand
        ->add_flag("-E,--extended-regexp", grep.extended,
                   "PATTERN is a regular expression (RE2 syntax; the default)")
        ->excludes(fixed);
    grepCommand->add_flag("-l,--files-with-matches", grep.namesOnly, "Only the entries' paths");
    grepCommand->add_option("--folder", grep.folder, "Only this folder and its subfolders");
    grepCommand->add_option("--glob", grep.glob,
                            "Only paths matching this pattern (* and ?, letter case ignored)");
    grepCommand->add_flag("--json", grep.json, "An array of JSON objects instead of lines");
    grepCommand->add_option("-j,--jobs", grep.jobs, "Workers (default: one per core)")
        ->check(CLI::Range(0, 64));
    grepCommand->callback([&] { command = [&] { return RunGrep(grep, io); }; });

#ifndef _WIN32
    // mount is FUSE: POSIX only; Windows builds have no such command.
    MountOptions mount;
    auto* mountCommand = app.add_subcommand(
        "mount", "Serves the archive read-only as a folder (FUSE); fusermount3 -u DIR ends it");
    mountCommand->add_option("ARCHIVE", mount.archive, "The archive")->required();
    mountCommand->add_option("DIR", mount.folder, "The folder to mount it on")->required();
    mountCommand->add_flag("--foreground", mount.foreground, "Stay in the foreground");
    mountCommand->callback([&] { command = [&] { return RunMount(mount, io); }; });
#endif

    try {
        // Fills the bound variables, checks ranges, exclusions and required arguments, then runs
        // the chosen subcommand's callback. If a check fails it throws and no command is run.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return ReportParseError(app, e, argc, argv, out, err);
    }
    // Calling an empty std::function would throw and end as kExitFailed; this returns the code for
    // an unusable command line instead.
    if (!command) return kExitUnusable;
    try {
        return command();
    } catch (const std::bad_alloc&) {
        // Caught before std::exception, its base class, so that the user gets a readable sentence
        // instead of the library's what() text.
        err << "Not enough memory\n";
    } catch (const std::exception& e) {
        err << e.what() << "\n";
    }
    // Reached only after one of the two handlers above; a command that returns normally has its
    // own code passed on unchanged.
    return kExitFailed;
}

}  // namespace twCli
