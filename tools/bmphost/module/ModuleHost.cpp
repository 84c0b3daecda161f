#include "module/ModuleHost.h"

#include <cstdlib>

#include "FastStripeCopy.h"
#include "base/Phases.h"
#include "base/ResultCodes.h"
#include "process/Interrupt.h"
#include "process/Report.h"
#include "process/WholeFiles.h"

namespace {

// The variable's value as a positive number, or `none`.
long long positiveEnvironment(const char* name, long long none) {
    const char* text = std::getenv(name);
    if (text == nullptr) {
        return none;
    }
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    return end != text && *end == '\0' && value > 0 ? value : none;
}

// The module beside bmphost when `path` is empty: in a build; installed, in its own folder
// of libraries.
std::string modulePathOr(const std::string& path) {
    if (!path.empty()) {
        return path;
    }
    const std::string beside = defaultModulePath();
    const std::string installed = executableFolder() + BMPHOST_MODULE_FOLDER + "/" +
                                  beside.substr(executableFolder().size());
    return fileLength(beside) < 0 && fileLength(installed) >= 0 ? installed : beside;
}

}  // namespace

ModuleHost::ModuleHost(const std::string& modulePath) : library_(modulePath) {
    if (!library_.loaded()) {
        return;
    }
    host_.reset(new TestHost(library_.entryPoint()));
    // A large image's bands move through the fast copy: the test host's plain loops take many
    // times as long as the module's read of them.
    host_->stripeMoves = fastStripeMoves;
    host_->faults.writeFailAt = positiveEnvironment("BMPHOST_FAIL_WRITE_AT", -1);
    host_->progressHook = [this](int32_t done, int32_t total) { progress_.update(done, total); };
    host_->abortHook = rowInterrupted;
    // What memory can hold is converted.
    host_->largestImageBytes = static_cast<size_t>(-1);
}

ModuleHost::Opened ModuleHost::open(const std::string& path, const std::string& shownName) {
    Opened opened;
    progress_.begin("reading " + baseName(shownName));
    TestHost::ReadOutcome outcome = host_->readFile(path);
    progress_.end();
    opened.result = outcome.result;
    if (opened.result == errNone) {
        // An image the test host could not allocate: its rows never arrived.
        const int64_t needed = static_cast<int64_t>(outcome.image.rowBytes()) * outcome.image.rows;
        if (static_cast<int64_t>(outcome.image.pixels.size()) != needed) {
            opened.result = errNoMemory;
            opened.neededBytes = needed;
            return opened;
        }
        opened.image = std::move(outcome.image);
        opened.info = *keptRecord();
    }
    return opened;
}

int16_t ModuleHost::stream(const std::string& path, const std::string& shownName,
                           const std::function<bool(const HostImage&, int16_t, int16_t)>& band) {
    progress_.begin("reading " + baseName(shownName));
    host_->bandHook = band;
    const int16_t result = host_->readFile(path).result;
    host_->bandHook = nullptr;
    progress_.end();
    return result;
}

const BmpInfo* ModuleHost::keptRecord() {
    const Handle kept = host_->block().keptInfo;
    return kept != nullptr ? static_cast<const BmpInfo*>(*kept) : nullptr;
}

ModuleHost::Saved ModuleHost::save(const std::string& path, const std::string& shownName, const HostImage& image,
                                   const SaveChoices& choices,
                                   const std::function<bool(int16_t top, HostImage* band)>& rows) {
    Saved saved;
    host_->bandSource = rows;
    host_->setScripting(0, descriptorOf(choices));
    saved.result = host_->runOptions(image);
    if (saved.result == errNone) {
        progress_.begin("estimating " + shownName);
        const TestHost::EstimateOutcome estimate = host_->runEstimate(image);
        saved.result = estimate.result;
        saved.estimate = estimate.minFileBytes;
    }
    // The estimate asks no testAbort: an interrupt during it is seen here.
    if (saved.result == errNone && interruptRequested()) {
        saved.result = errCancelled;
    }
    if (saved.result == errNone) {
        progress_.begin("writing " + shownName);
        saved.result = host_->writeFile(path, image);
    }
    host_->bandSource = nullptr;
    progress_.end();
    if (saved.result == errNone) {
        DescriptorItems recorded;
        saved.recorded = host_->currentDescriptor(&recorded) && choicesFromDescriptor(recorded, &saved.written);
    }
    return saved;
}

int16_t ModuleHost::checkSave(const HostImage& description, const SaveChoices& choices) {
    host_->setScripting(0, descriptorOf(choices));
    int16_t result = host_->runOptions(description);
    if (result != errNone) {
        return result;
    }
    host_->describeImage(description);
    result = host_->call(selectorEstimatePrepare);
    if (result != errNone) {
        return result;
    }
    // As before every start phase: no area, the planes in their order.
    FormatParamBlock& block = host_->block();
    block.pixels = nullptr;
    block.area = ImageArea{0, 0, 0, 0};
    for (int16_t plane = 0; plane < 3; ++plane) {
        block.planeOrder[plane] = plane;
    }
    result = host_->call(selectorEstimateStart);
    if (result == errNone) {
        // Asked for no rows: the finish phase releases what the start took.
        result = host_->call(selectorEstimateFinish);
    }
    return result;
}

LazyModule::LazyModule(const std::string& path) : path_(modulePathOr(path)) {}

ModuleHost* LazyModule::get() {
    if (module_ == nullptr) {
        module_.reset(new ModuleHost(path_));
        if (!module_->loaded()) {
            fileError(path_, module_->error());
        }
    }
    return module_->loaded() ? module_.get() : nullptr;
}
