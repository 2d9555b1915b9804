#include "output_sources.h"

#include "code_generator.h"
#include "generated_code_contract.h"
#include "output_writer.h"
#include "text_file.h"

#include "frontend/diagnostics.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

namespace quomp {

namespace {

// How many texts per worker may be handed out and not yet written.
constexpr uint64_t kTextsPerWorker = 8;

// The combined file is written in many small pieces; a large buffer keeps system calls few.
constexpr size_t kCombinedFileBuffer = size_t(1) << 20;

// The files of the per-function output. Each is written by the thread that made its text, so that
// files are compared and written side by side rather than one after another.
struct FunctionFiles {
    FunctionFiles(const std::vector<std::filesystem::path>& p, Diagnostics& d) : paths(p), diagnostics(d) {
        // The last function of a shared path gives the file its text. Only that text is written,
        // so that a rerun finds the file unchanged instead of writing it once per function; the
        // other texts are still made, and fail the run where they cannot be.
        std::unordered_map<std::string, uint64_t> last;
        for (size_t i = 0; i < paths.size(); ++i) last[paths[i].string()] = i;
        lastForPath.reserve(paths.size());
        for (const std::filesystem::path& path : paths) lastForPath.push_back(last[path.string()]);
    }

    const std::vector<std::filesystem::path>& paths;
    Diagnostics& diagnostics;
    std::vector<uint64_t> lastForPath;
    // Several files can fail at once (on a full disk): the first failure is reported and ends the
    // run; the later ones are dropped while the workers stop.
    std::atomic<bool> failureReported{false};

    void makeFolders() const {
        std::filesystem::path made;
        for (const std::filesystem::path& path : paths) {
            std::filesystem::path folder = path.parent_path();
            if (folder.empty() || folder == made) continue;
            std::filesystem::create_directories(folder);
            made = std::move(folder);
        }
    }

    void write(uint64_t index, const std::string& text) {
        if (lastForPath[index] != index) return;
        std::string failure;
        if (writeTextFile(paths[index], text, failure) || failureReported.exchange(true)) return;
        diagnostics.error("file", failure);
        throw std::runtime_error("Failed to write function output: " + paths[index].string());
    }
};

struct FinishedText {
    uint64_t index = 0;
    std::string text;
};

// Shared by the workers and the calling thread; everything but the threads is guarded by mutex.
// `held` counts indexes handed out and not yet consumed, so queued, running and finished texts
// all count against `limit` and memory follows the worker count, not the program's size.
// With `files`, each worker writes its own text's file and hands back an empty text.
struct OutputPool {
    OutputPool(const SourceContext& c, const CodeGenerator& g, const std::vector<const Function*>& e,
               FunctionFiles* f)
        : context(c), generator(g), emitted(e), files(f) {}

    const SourceContext& context;
    const CodeGenerator& generator;
    const std::vector<const Function*>& emitted;
    FunctionFiles* files;

    std::mutex mutex;
    std::condition_variable workCondition;
    std::condition_variable doneCondition;
    bool stop = false;
    std::exception_ptr firstError;
    std::deque<uint64_t> indexQueue;
    std::deque<FinishedText> finished;
    uint64_t inFlight = 0;
    uint64_t held = 0;
    uint64_t nextIndex = 0;
    uint64_t count = 0;
    uint64_t limit = 0;
    uint64_t peakHeld = 0;
    std::vector<std::thread> threads;
};

void runOutputWorker(OutputPool& pool) {
    bool holdsIndex = false;
    try {
        CodeGenerator generator = pool.generator;
        for (;;) {
            uint64_t index = 0;
            {
                std::unique_lock<std::mutex> lock(pool.mutex);
                pool.workCondition.wait(lock, [&] { return pool.stop || !pool.indexQueue.empty(); });
                if (pool.stop) return;
                index = pool.indexQueue.front();
                pool.indexQueue.pop_front();
                holdsIndex = true;
            }
            std::string text = emitFunctionSource(pool.context, generator, *pool.emitted[index], pool.files != nullptr);
            if (pool.files) {
                pool.files->write(index, text);
                text = std::string();
            }
            {
                std::lock_guard<std::mutex> lock(pool.mutex);
                pool.finished.push_back({index, std::move(text)});
                --pool.inFlight;
                holdsIndex = false;
            }
            pool.doneCondition.notify_one();
        }
    } catch (...) {
        {
            std::lock_guard<std::mutex> lock(pool.mutex);
            if (!pool.firstError) pool.firstError = std::current_exception();
            if (holdsIndex) --pool.inFlight;
            pool.stop = true;
        }
        pool.doneCondition.notify_one();
        pool.workCondition.notify_all();
    }
}

// Caller holds the mutex. Returns how many indexes were pushed.
uint64_t refillLocked(OutputPool& pool) {
    uint64_t pushed = 0;
    while (pool.nextIndex < pool.count && pool.held < pool.limit && !pool.stop) {
        pool.indexQueue.push_back(pool.nextIndex++);
        ++pool.inFlight;
        ++pool.held;
        ++pushed;
    }
    pool.peakHeld = std::max(pool.peakHeld, pool.held);
    return pushed;
}

// Wakes as many workers as there are new indexes: waking all of them for one index only sends
// the rest back to sleep, which costs more than the work itself when texts are small.
void wakeWorkers(OutputPool& pool, uint64_t pushed) {
    if (pushed >= pool.threads.size())
        pool.workCondition.notify_all();
    else
        for (uint64_t i = 0; i < pushed; ++i) pool.workCondition.notify_one();
}

void stopOutputWorkers(OutputPool& pool) {
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        pool.stop = true;
    }
    pool.workCondition.notify_all();
    for (std::thread& thread : pool.threads)
        if (thread.joinable()) thread.join();
}

// Stops and joins the workers on every way out of the pool, exceptions included.
struct WorkerGuard {
    OutputPool& pool;
    ~WorkerGuard() { stopOutputWorkers(pool); }
};

// Runs the pool until every index has been consumed. consume(index, text) runs on this thread
// and returns how many texts it has now done with; those stop counting against the limit.
// Workers only make it faster: where the system will start fewer than asked, those started do
// the work, and where it starts none, this returns false with nothing done, for the caller to
// do it on its own thread.
template <typename Consume, typename Missing>
bool runOutputPool(OutputPool& pool, unsigned workers, OutputPoolStats* stats, Consume consume, Missing missing) {
    pool.count = pool.emitted.size();
    WorkerGuard guard{pool};
    pool.threads.reserve(workers);
    try {
        for (unsigned i = 0; i < workers; ++i) pool.threads.emplace_back(runOutputWorker, std::ref(pool));
    } catch (const std::system_error&) {
        if (pool.threads.empty()) return false;
    }
    // Eight texts per worker: with only two, every finished text costs the writing thread a
    // wake-up of a worker, and on a busy machine those wake-ups cost more than the texts.
    pool.limit = kTextsPerWorker * pool.threads.size();

    uint64_t pushed;
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        pushed = refillLocked(pool);
    }
    wakeWorkers(pool, pushed);

    uint64_t written = 0;
    std::deque<FinishedText> batch;
    while (written < pool.count) {
        {
            std::unique_lock<std::mutex> lock(pool.mutex);
            pool.doneCondition.wait(lock, [&] {
                return pool.firstError || !pool.finished.empty() ||
                       (pool.inFlight == 0 && pool.nextIndex >= pool.count);
            });
            if (pool.firstError) {
                std::exception_ptr error = pool.firstError;
                lock.unlock();
                stopOutputWorkers(pool);
                std::rethrow_exception(error);
            }
            // Nothing running, nothing left to hand out and nothing handed back, yet texts are
            // missing: never a silent success.
            if (pool.finished.empty()) missing();
            batch.swap(pool.finished);
        }
        uint64_t newlyWritten = 0;
        for (FinishedText& item : batch) newlyWritten += consume(item.index, std::move(item.text));
        batch.clear();
        written += newlyWritten;
        {
            std::lock_guard<std::mutex> lock(pool.mutex);
            pool.held -= newlyWritten;
            pushed = refillLocked(pool);
        }
        wakeWorkers(pool, pushed);
    }
    stopOutputWorkers(pool);
    if (stats) *stats = {pool.peakHeld, pool.limit};
    return true;
}

} // namespace

std::string emitFunctionSource(const SourceContext& context, CodeGenerator& generator, const Function& function,
                               bool withPrologue) {
    try {
        if (!function.isStub && !function.isSkipped)
            return generator.generateFunction(function, context.decodedFunctions.at(function.start), withPrologue);
        const std::string& body = context.generatedStubs.at(function.start);
        if (!withPrologue) return body;
        std::string text;
        text.reserve(contract::kStubFilePrologue.size() + body.size() + 1);
        text += contract::kStubFilePrologue;
        text += body;
        text += '\n';
        return text;
    } catch (const std::exception& e) {
        context.diagnostics.error("codegen", function.name, function.start,
                                  std::string("Error generating code: ") + e.what());
        throw;
    }
}

void writeCombinedSources(const SourceContext& context, CodeGenerator& generator,
                          const std::vector<const Function*>& emitted, unsigned workers,
                          const std::filesystem::path& path, OutputPoolStats* stats) {
    const std::string pathText = path.string();
    OutputFile file;
    if (!file.open(path, kCombinedFileBuffer)) throw std::runtime_error("Failed to open combined output: " + pathText);
    // An unchanged file is only compared; where the first difference shows, its temporary file
    // is made, and failing that is a failure to open the output.
    auto failure = [&](const char* writing) {
        return std::runtime_error((file.failedToOpen() ? "Failed to open combined output: " : writing) + pathText);
    };
    auto append = [&](const std::string& text) {
        file.write(text);
        file.write("\n\n");
        if (file.failed()) throw failure("Failed while writing combined output: ");
    };
    file.write(contract::kCombinedFilePrologue);

    auto oneAfterAnother = [&] {
        for (const Function* function : emitted) append(emitFunctionSource(context, generator, *function, false));
    };
    if (workers <= 1) {
        oneAfterAnother();
    } else {
        OutputPool pool{context, generator, emitted, nullptr};
        std::unordered_map<uint64_t, std::string> reorder;
        uint64_t nextToWrite = 0;
        auto consume = [&](uint64_t index, std::string&& text) -> uint64_t {
            reorder.try_emplace(index, std::move(text));
            uint64_t writtenNow = 0;
            for (auto it = reorder.find(nextToWrite); it != reorder.end(); it = reorder.find(nextToWrite)) {
                append(it->second);
                reorder.erase(it);
                ++nextToWrite;
                ++writtenNow;
            }
            return writtenNow;
        };
        auto missing = [&] {
            throw std::runtime_error("Internal error: combined output completion queue is missing index " +
                                     std::to_string(nextToWrite));
        };
        if (!runOutputPool(pool, workers, stats, consume, missing)) oneAfterAnother();
    }

    if (!file.close()) throw failure("Failed to finish combined output: ");
    context.diagnostics.progress("wrote combined output to " + quotedPathText(path));
}

void writeFunctionSources(const SourceContext& context, CodeGenerator& generator,
                          const std::vector<const Function*>& emitted,
                          const std::vector<std::filesystem::path>& paths, unsigned workers,
                          OutputPoolStats* stats) {
    FunctionFiles files(paths, context.diagnostics);
    files.makeFolders();
    if (workers > 1) {
        OutputPool pool{context, generator, emitted, &files};
        auto consume = [](uint64_t, std::string&&) -> uint64_t { return 1; };
        auto missing = [] { throw std::runtime_error("Internal error: function output queue ran dry"); };
        if (runOutputPool(pool, workers, stats, consume, missing)) return;
    }
    for (size_t i = 0; i < emitted.size(); ++i) files.write(i, emitFunctionSource(context, generator, *emitted[i], true));
}

} // namespace quomp
