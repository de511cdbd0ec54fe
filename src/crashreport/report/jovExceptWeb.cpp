/*
 * Wraps a web-server extension's request procedure so that a throw or fault inside a request
 * becomes a bug-report page. RunWebRequest copies the server's control block and points the copy's
 * server-support routine at HookedServerSupportFunction. It records the original routine, the copy
 * and a header flag in a lock-guarded table. The hook forwards each call to the original routine,
 * notes when a response header went out, and frees the copy when the server ends the session.
 * After the procedure, an error with a report sends a header (if none went out) and the page
 * through the original block. DoneWebRequestTable frees the table and any copies still listed.
 */
#include "crashreport/report/jovExceptWeb.h"

#include "crashreport/catching/jovExceptHooks.h"
#include "crashreport/catching/jovExceptLastChance.h"
#include "crashreport/catching/jovExceptWorker.h"
#include "crashreport/jovStepGuard.h"
#include "crashreport/jovTools.h"
#include "crashreport/jovTypes.h"

#include <string>
#include <vector>

namespace jov {
namespace {

// Server-support codes the hook inspects: 3 and 1016 send a response header, 4 ends the session.
constexpr DWORD SendResponseHeader = 3;
constexpr DWORD DoneWithSession = 4;
constexpr DWORD SendResponseHeaderEx = 1016;

// One running request: the server's own support routine, whether a header was sent, and the heap
// copy the procedure sees, owned by this entry until it is removed.
struct WebRequest {
    TServerSupportFunction Original;
    bool HeadersSent;
    TExtensionControlBlock* Copy;
};

// The requests that run, under their lock; made on first use (again after the crash reporter's stop).
struct WebTable {
    WebTable() { InitializeCriticalSection(&Lock); }
    ~WebTable() { DeleteCriticalSection(&Lock); }
    WebTable(const WebTable&) = delete;
    WebTable& operator=(const WebTable&) = delete;
    CRITICAL_SECTION Lock;
    std::vector<WebRequest> Requests;
};
WebTable* volatile webTable = nullptr;

WebTable& Table() {
    // Two threads may both allocate here; the compare-exchange installs only the first, and the
    // loser deletes its own, so every caller shares one table.
    if (!webTable) {
        auto* made = new WebTable;
        if (InterlockedCompareExchangePointer(reinterpret_cast<void* volatile*>(&webTable), made, nullptr))
            delete made;
    }
    return *webTable;
}

class TableGuard {
public:
    // Holds the table's lock for the guard's lifetime; every read and edit of Requests goes
    // through it.
    TableGuard() : table_(Table()) { EnterCriticalSection(&table_.Lock); }
    ~TableGuard() { LeaveCriticalSection(&table_.Lock); }
    TableGuard(const TableGuard&) = delete;
    TableGuard& operator=(const TableGuard&) = delete;
    std::vector<WebRequest>& requests() { return table_.Requests; }

private:
    WebTable& table_;
};

// Removes the request of the block copy; false when it is gone already (the server ended its session).
bool RemoveRequest(TExtensionControlBlock* copy, bool& headersSent) {
    TableGuard guard;
    for (auto request = guard.requests().begin(); request != guard.requests().end(); ++request)
        if (request->Copy == copy) {
            headersSent = request->HeadersSent;
            guard.requests().erase(request);
            return true;
        }
    return false;
}

BOOL WINAPI HookedServerSupportFunction(THttpConnection connection, DWORD code, void* buffer, DWORD* size,
                                        DWORD* dataType) {
    TServerSupportFunction original = nullptr;
    {
        TableGuard guard;
        for (const WebRequest& request : guard.requests())
            if (request.Copy->ConnectionId == connection) original = request.Original;
    }
    if (!original) return FALSE;
    const BOOL result = original(connection, code, buffer, size, dataType);
    TableGuard guard;
    for (auto request = guard.requests().begin(); request != guard.requests().end(); ++request) {
        if (request->Copy->ConnectionId != connection) continue;
        // Code 3 counts only when it succeeds, while code 1016 marks the header as sent whatever
        // the result.
        if ((result && code == SendResponseHeader) || code == SendResponseHeaderEx)
            request->HeadersSent = true;
        // Freeing the copy here means RemoveRequest later finds nothing and returns false, so
        // RunWebRequest does not delete it a second time.
        if (code == DoneWithSession) {
            delete request->Copy;
            guard.requests().erase(request);
        }
        break;
    }
    return result;
}

} // namespace

TWebRequestProc WebRequestProcedure() {
    // With no procedure, WebRequestWrapper returns WebStatusError at once.
    return nullptr;
}

DWORD WINAPI WebRequestWrapper(TExtensionControlBlock* block) {
    return RunWebRequest(WebRequestProcedure(), block);
}

DWORD RunWebRequest(TWebRequestProc procedure, TExtensionControlBlock* block) {
    if (!procedure || !block) return WebStatusError;
    // The procedure gets the copy; the untouched original block is used below to reach the server
    // directly.
    auto* copy = new TExtensionControlBlock(*block);
    copy->ServerSupportFunction = HookedServerSupportFunction;
    {
        TableGuard guard;
        guard.requests().push_back({block->ServerSupportFunction, false, copy});
    }
    DWORD status = WebStatusError;
    std::string report;
    TStepFailure failure;
    // A fault of the request's own code, like a throw, ends in a page for the browser.
    if (!RunGuarded(
            [&] {
                try {
                    status = procedure(copy);
                } catch (...) {
                    QueueCxxException(std::current_exception(), true, &report);
                    status = WebStatusError;
                }
            },
            failure)) {
        // The request's frames are gone; what the fault was survives in the guard's record of it.
        const JovException exception(OsExceptionMessage(failure));
        const TExceptionRef ref{&typeid(JovException), &exception};
        // A zero failure code passes no exception, only the fault address.
        QueueCrashRequest(false, failure.Code ? &ref : nullptr,
                          reinterpret_cast<const void*>(failure.Address), true, nullptr, nullptr, &report);
        status = WebStatusError;
    }
    bool headersSent = false;
    // A pending request lives on until the server says it is done with the session.
    if (status != WebStatusPending && RemoveRequest(copy, headersSent)) delete copy;
    // A procedure that returns the error status without failing leaves report empty, so no page is
    // sent.
    if (status == WebStatusError && !report.empty()) {
        if (!headersSent) {
            char header[] = "Content-Type: text/html\r\n\r\n";
            // The length excludes the string's terminating zero.
            DWORD length = sizeof header - 1;
            block->ServerSupportFunction(block->ConnectionId, SendResponseHeader, header, &length, nullptr);
        }
        const THtmlReportProc html = RunningSettings().HtmlReportProc;
        // Without an HTML converter the plain report text is sent as the page.
        std::string page = html ? html(report) : report;
        DWORD length = static_cast<DWORD>(page.size());
        block->WriteClient(block->ConnectionId, page.data(), &length, 0);
    }
    return status;
}

void DoneWebRequestTable() {
    // Detaching the table first makes a later Table() call build a fresh one.
    WebTable* table = static_cast<WebTable*>(
        InterlockedExchangePointer(reinterpret_cast<void* volatile*>(&webTable), nullptr));
    if (!table) return;
    for (const WebRequest& request : table->Requests) delete request.Copy;
    delete table;
}

} // namespace jov
