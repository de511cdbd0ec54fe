#include "framework/OleException.h"

#include "framework/ComPtr.h"
#include "framework/WideString.h"

#include <wbemcli.h>

#include <cstdio>
#include <memory>
#include <utility>

namespace fw {

namespace {

// Without the line breaks and blanks that message texts end with.
std::string trimmedEnd(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// WMI's own words for a status of its range, which the system's message table lacks; empty when WMI has
// none (or COM is not initialised on this thread).
std::string wmiStatusText(HRESULT hr) {
    const auto code = static_cast<unsigned long>(hr);
    if (code < 0x80041000UL || code > 0x80044FFFUL) return {};
    ComPtr<IWbemStatusCodeText> texts;
    if (FAILED(CoCreateInstance(CLSID_WbemStatusCodeText, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWbemStatusCodeText, texts.putVoid())))
        return {};
    BSTR raw = nullptr;
    if (FAILED(texts->GetErrorCodeText(hr, 0, 0, &raw)) || !raw) return {};
    const std::unique_ptr<OLECHAR, decltype(&SysFreeString)> owned(raw, SysFreeString);
    return trimmedEnd(fromWide(raw));
}

std::string describe(HRESULT hr, const std::string& operation) {
    char code[16];
    std::snprintf(code, sizeof code, "%08lX", static_cast<unsigned long>(hr));
    std::string text = wmiStatusText(hr);
    if (text.empty()) text = sysErrorMessage(static_cast<DWORD>(hr));
    return operation + " failed (OLE error " + code + ")" + (text.empty() ? "" : ": " + text);
}
} // namespace

EOleException::EOleException(HRESULT hr, const std::string& operation)
    : std::runtime_error(describe(hr, operation)), code_(hr) {}

std::string sysErrorMessage(DWORD code) {
    char* buffer = nullptr;
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string text(buffer ? buffer : "", n);
    if (buffer) LocalFree(buffer);
    return trimmedEnd(std::move(text));
}

} // namespace fw
