#include "import_job.h"

#include "copy_folder.h"
#include "native_file.h"
#include "wanted_path.h"

namespace quarrow {

ExtractResult ImportImage(const std::string& imagePath, const ExtractOptions& options) {
    return ExtractImage(imagePath, IsWantedPath, options);
}

ExtractResult ImportDisc(const std::string& discRoot, const ExtractOptions& options) {
    ProgressReporter progress(options);
    if (progress.Enabled()) {
        for (const char* folder : kImportedFolders) progress.AddToTotal(FolderSize(JoinPath(discRoot, folder)));
    }

    ExtractResult result = ExtractOk;
    for (const char* folder : kImportedFolders) {
        const ExtractResult copied =
            CopyFolder(JoinPath(discRoot, folder), JoinPath(options.destination, folder), progress);
        if (result == ExtractOk) result = copied;
        // Without a DATA folder to write into, or when asked to stop, FMV is
        // not attempted; after a file that failed, the rest is still tried.
        if (copied == ExtractFolderFailed || copied == ExtractStopped) break;
    }
    progress.Finish();
    return result;
}

} // namespace quarrow
