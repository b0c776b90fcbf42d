#include "import_workers.h"

#include <process.h>

#include <chrono>
#include <memory>
#include <optional>

#include "import_failure.h"
#include "import_job.h"
#include "main_window.h"
#include "utf8.h"

namespace quarrow {

// What a worker thread is given. The thread owns it and deletes it as soon as
// the import itself is done.
struct WorkerTask {
    std::string source;       // the image path or the disc root, UTF-8
    bool sourceValid = false; // false when empty or without a UTF-8 spelling
    win::KernelHandle stop;     // the worker's own handle of the stop event
    win::KernelHandle reported; // the worker's own handle of the reported event
    std::string* failure = nullptr; // the ImportWorker's, written before the report
};

namespace {

using ImportStep = ExtractResult (*)(const std::string& source, const ExtractOptions& options, ImportReport& report);

bool IsSignalled(HANDLE event) {
    return WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
}

// Waits kImportReportDelayMs, or less when a stop is requested meanwhile.
void PauseBeforeReport(HANDLE stop) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kImportReportDelayMs);
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return;
        if (WaitForSingleObject(stop, static_cast<DWORD>(left.count())) != WAIT_TIMEOUT) return;
    }
}

unsigned RunImport(void* param, ImportStep step) {
    std::unique_ptr<WorkerTask> job(static_cast<WorkerTask*>(param));
    const win::KernelHandle ownStop = std::move(job->stop);
    const win::KernelHandle reported = std::move(job->reported);
    const HANDLE stop = ownStop.Get();
    std::string* const failure = job->failure;
    bool succeeded = false;
    try {
        ExtractResult result = ExtractCannotOpen;
        ImportReport report;
        std::optional<OutputFailure> refusal; // the first one is the result's
        if (job->sourceValid) {
            ExtractOptions options; // destination: the current working directory
            options.stopRequested = [stop] { return IsSignalled(stop); };
            options.outputFailed = [&refusal](const OutputFailure& met) {
                if (!refusal) refusal = met;
            };
            result = step(job->source, options, report);
        }
        succeeded = result == ExtractOk;
        if (!succeeded) *failure = DescribeImportFailure(result, report, refusal ? &*refusal : nullptr);
    } catch (...) {
        succeeded = false; // out of memory: the import failed, the report still goes out
    }
    job.reset();

    PauseBeforeReport(stop);
    if (IsSignalled(stop) && succeeded) {
        succeeded = false;
        *failure = ExtractResultMessage(ExtractStopped);
    }
    SetEvent(reported.Get());
    win::PostToMainWindow(succeeded ? WM_IMPORT_SUCCEEDED : WM_IMPORT_FAILED);
    return 0;
}

// An image is read checked, as the command line reads it: a sector its codes
// mend is written mended, a file with one they cannot is never written, and
// the import fails. A disc has the drive's own error correction instead.
ExtractResult ImportCheckedImage(const std::string& imagePath, const ExtractOptions& options, ImportReport& report) {
    ExtractOptions checked = options;
    checked.checkSectors = true;
    return ImportImage(imagePath, checked, report);
}

void ReportFailedStart() {
    win::PostToMainWindow(WM_IMPORT_FAILED);
}

} // namespace

unsigned __stdcall ImageImportThread(void* param) {
    return RunImport(param, ImportCheckedImage);
}

unsigned __stdcall CdImportThread(void* param) {
    return RunImport(param, ImportDisc);
}

ImportWorker::ImportWorker()
    : m_stop(CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_reported(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

ImportWorker::~ImportWorker() {
    RequestStop();
    Wait();
}

bool ImportWorker::StartImageImport(std::wstring imagePath) {
    return Start(Kind::Image, imagePath);
}

bool ImportWorker::StartCdImport(std::wstring root) {
    return Start(Kind::Disc, root);
}

bool ImportWorker::Start(Kind kind, const std::wstring& source) {
    if (!m_stop || !m_reported || Running()) {
        ReportFailedStart();
        return false;
    }
    try {
        auto job = std::make_unique<WorkerTask>();
        // An empty disc root would make the copy read the working directory.
        job->sourceValid = !source.empty() && Utf8FromWide(source, job->source);
        HANDLE stop = nullptr;
        HANDLE reported = nullptr;
        const HANDLE self = GetCurrentProcess();
        if (!DuplicateHandle(self, m_stop.Get(), self, &stop, SYNCHRONIZE, FALSE, 0)) {
            ReportFailedStart();
            return false;
        }
        job->stop.Reset(stop);
        if (!DuplicateHandle(self, m_reported.Get(), self, &reported, EVENT_MODIFY_STATE, FALSE, 0)) {
            ReportFailedStart();
            return false;
        }
        job->reported.Reset(reported);
        ResetEvent(m_stop.Get());
        ResetEvent(m_reported.Get());
        m_failure = "the import could not be completed"; // what the worker leaves when it cannot say more
        job->failure = &m_failure;
        m_thread.Reset();
        const uintptr_t thread = _beginthreadex(nullptr, 0, kind == Kind::Image ? ImageImportThread : CdImportThread,
                                                job.get(), 0, nullptr);
        if (thread == 0) {
            ReportFailedStart();
            return false;
        }
        job.release(); // the thread owns it now
        m_thread.Reset(reinterpret_cast<HANDLE>(thread));
        return true;
    } catch (...) {
        ReportFailedStart();
        return false;
    }
}

void ImportWorker::RequestStop() {
    if (m_stop) SetEvent(m_stop.Get());
}

void ImportWorker::Wait() {
    if (m_thread) WaitForSingleObject(m_thread.Get(), INFINITE);
}

const std::string& ImportWorker::Failure() const {
    return m_failure;
}

bool ImportWorker::Reported() const {
    return m_thread && m_reported && WaitForSingleObject(m_reported.Get(), 0) == WAIT_OBJECT_0;
}

bool ImportWorker::Running() const {
    return m_thread && WaitForSingleObject(m_thread.Get(), 0) == WAIT_TIMEOUT;
}

} // namespace quarrow
