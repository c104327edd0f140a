/*
 * Picks a command by the number of arguments and the first word, runs it and returns 0. A command
 * line that fits no pattern falls through to the last return, which reports it. Exceptions from
 * packing, listing or encrypting are caught in one place and become a single line on `err` with
 * code 1, so the work functions need no error output of their own.
 */
#include "tools/shellpack/Cli.h"

#include <exception>

#include "tools/shellpack/Encrypter.h"
#include "tools/shellpack/Lister.h"
#include "tools/shellpack/Packer.h"

namespace shellpack {

namespace {

// A raw string, printed exactly as laid out here, so indentation and line breaks are part of the
// output.
const char* usage = R"(usage: shellpack build OUT.u SRC_DIR    pack every file below SRC_DIR into OUT.u
       shellpack list FILE.u              print "kind<TAB>name<TAB>size" per entry, checking each
       shellpack encrypt IN.u OUT.u --name NAME
                                          write the encrypted form of the package IN.u, which the
                                          game opens after SetEncryptResKey(NAME); IN.u must be a
                                          whole package of at least 200 bytes, not yet encrypted
       shellpack --help

What each file of SRC_DIR becomes, by extension (any case):
  .json             an object template if its top-level object has "template": true, else text
  .png .jpg .jpeg   a texture (checked to decode)
  .txt .lua         text
  .volume           text: a volume profile (checked to read), see docs/volumes.md
  .pipeline         text: render pipeline settings (checked to read), see docs/render-pipeline.md
  .shader           a shader (checked to parse), named by the name the file declares
  .obj              a mesh converted from the OBJ model (x mirrored into the left-handed world)
  .ttf .otf         a font (checked to load)
  anything else     bytes
Other entries are named by the file name without its extension; sub-folders are packed too and files or
folders whose name starts with "." are skipped. Two files that would make the same entry (same
kind and name) are an error.
)";

int fail(std::ostream& err, const std::string& message) {
    err << "shellpack: " << message << "\n";
    return 1;
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // The size is tested before args[0] is read, here and in each command below, because the list
    // may be empty.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
        out << usage;
        return 0;
    }
    try {
        if (args.size() == 3 && args[0] == "build") {
            // The command line names the output first, while packFolder takes the source folder
            // first, hence the swapped indexes.
            packFolder(args[2], args[1]).writeFile(args[1]);
            return 0;
        }
        if (args.size() == 5 && args[0] == "encrypt") {
            // "--name NAME" before, between or after the two files.
            std::vector<std::string> files;
            // Points into `args`, which outlives it, and null means no name has been seen yet.
            const std::string* name = nullptr;
            for (size_t i = 1; i < args.size(); ++i) {
                // The first "--name" takes the argument after it. For "encrypt a --name n b", `a`
                // is a file, `n` becomes the name and `b` is the second file. A "--name" in last
                // place has no value and is counted as a file.
                if (args[i] == "--name" && i + 1 < args.size() && !name) {
                    name = &args[++i];
                } else {
                    files.push_back(args[i]);
                }
            }
            // Five arguments with a name leave exactly two files. Without one there are four, and
            // control falls through to the usage error at the end.
            if (name && files.size() == 2) {
                encryptFile(files[0], files[1], *name);
                return 0;
            }
        }
        if (args.size() == 2 && args[0] == "list") {
            for (const auto& line : listPackage(args[1])) out << line << "\n";
            return 0;
        }
    } catch (const std::exception& e) {
        return fail(err, e.what());
    }
    // The empty case needs its own message because args[0] does not exist then.
    return fail(err, args.empty()
                         ? "no command given (try shellpack --help)"
                         : "unknown command or wrong arguments: '" + args[0] + "' (try shellpack --help)");
}

}  // namespace shellpack
