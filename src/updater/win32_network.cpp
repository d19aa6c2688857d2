#include "updater/win32_network.h"

#include <winhttp.h>

#include <cwchar>
#include <string>

#include "platform/win32/text_convert.h"

#ifndef WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY
#define WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY 4
#endif
#ifndef WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2
#define WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 0x00000800
#endif
#ifndef WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_1
#define WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_1 0x00000200
#endif

namespace nyx::updater {

namespace {

using win32::Utf8;
using win32::Wide;

constexpr wchar_t kAgent[] = L"NYX Setup updater/1.0";
// Name lookup and connect, then each send and each wait for data: a server
// that stops sending but keeps the connection is given up after 30 seconds.
constexpr int kResolveMs = 15000, kConnectMs = 15000, kSendMs = 30000, kReceiveMs = 30000;

// WinHTTP's codes, and the socket codes some WinHTTP versions (Wine's) pass on.
std::string ErrorText(DWORD code) {
  constexpr DWORD kSocketReset = 10054, kSocketTimedOut = 10060, kSocketRefused = 10061;
  switch (code) {
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case kSocketRefused: return "the server cannot be reached";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED: return "the server's name is unknown";
    case ERROR_WINHTTP_TIMEOUT:
    case kSocketTimedOut: return "the server did not answer in time";
    case ERROR_WINHTTP_CONNECTION_ERROR:
    case kSocketReset: return "the connection was broken";
    case ERROR_WINHTTP_SECURE_FAILURE: return "the server's certificate cannot be trusted";
    case ERROR_WINHTTP_OPERATION_CANCELLED: return "the download was cancelled";
    case ERROR_WINHTTP_INVALID_URL:
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME: return "the address cannot be used";
    case ERROR_WINHTTP_REDIRECT_FAILED: return "the server sent the download elsewhere";
    case ERROR_INVALID_HANDLE: return "the download was cancelled";
    default: return "network error " + std::to_string(code);
  }
}

// Without the system's automatic choice (before Windows 8.1), the proxy is
// the one the user's Internet settings name, or found by their script.
void ApplyUserProxy(HINTERNET session, HINTERNET request, const std::wstring& url) {
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG ie{};
  if (!WinHttpGetIEProxyConfigForCurrentUser(&ie)) return;
  if (ie.fAutoDetect || ie.lpszAutoConfigUrl) {
    WINHTTP_AUTOPROXY_OPTIONS options{};
    options.fAutoLogonIfChallenged = TRUE;
    if (ie.lpszAutoConfigUrl) {
      options.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL;
      options.lpszAutoConfigUrl = ie.lpszAutoConfigUrl;
    } else {
      options.dwFlags = WINHTTP_AUTOPROXY_AUTO_DETECT;
      options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    }
    WINHTTP_PROXY_INFO info{};
    if (WinHttpGetProxyForUrl(session, url.c_str(), &options, &info)) {
      WinHttpSetOption(request, WINHTTP_OPTION_PROXY, &info, sizeof info);
      if (info.lpszProxy) GlobalFree(info.lpszProxy);
      if (info.lpszProxyBypass) GlobalFree(info.lpszProxyBypass);
    }
  } else if (ie.lpszProxy) {
    WINHTTP_PROXY_INFO info{WINHTTP_ACCESS_TYPE_NAMED_PROXY, ie.lpszProxy, ie.lpszProxyBypass};
    WinHttpSetOption(request, WINHTTP_OPTION_PROXY, &info, sizeof info);
  }
  if (ie.lpszAutoConfigUrl) GlobalFree(ie.lpszAutoConfigUrl);
  if (ie.lpszProxy) GlobalFree(ie.lpszProxy);
  if (ie.lpszProxyBypass) GlobalFree(ie.lpszProxyBypass);
}

class WinHttpDownload final : public update::Download {
 public:
  WinHttpDownload(WinHttpNetwork& network, HINTERNET connection, HINTERNET request,
                  std::int64_t length)
      : network_(network), connection_(connection), request_(request), length_(length) {}
  ~WinHttpDownload() override {
    network_.Release(request_);
    WinHttpCloseHandle(connection_);
  }
  std::int64_t AnnouncedLength() const override { return length_; }
  long Read(char* buffer, unsigned long size) override {
    DWORD got = 0;
    if (!WinHttpReadData(request_, buffer, size, &got)) {
      error_ = ErrorText(GetLastError());
      return -1;
    }
    return static_cast<long>(got);
  }
  std::string Error() const override { return error_; }

 private:
  WinHttpNetwork& network_;
  HINTERNET connection_;
  HINTERNET request_;
  std::int64_t length_;
  std::string error_;
};

}  // namespace

WinHttpNetwork::WinHttpNetwork() {
  InitializeCriticalSection(&lock_);
  // Windows 8.1 and later choose the proxy as the system is set up; older
  // ones are asked per request (ApplyUserProxy).
  session_ = WinHttpOpen(kAgent, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                         WINHTTP_NO_PROXY_BYPASS, 0);
  automaticProxy_ = session_ != nullptr;
  if (!session_)
    session_ = WinHttpOpen(kAgent, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                           WINHTTP_NO_PROXY_BYPASS, 0);
  if (!session_) return;
  WinHttpSetTimeouts(session_, kResolveMs, kConnectMs, kSendMs, kReceiveMs);
  // TLS 1.2 is off by default in WinHTTP of Windows 7.
  DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_1 |
                    WINHTTP_FLAG_SECURE_PROTOCOL_TLS1;
  WinHttpSetOption(session_, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols);
}

WinHttpNetwork::~WinHttpNetwork() {
  if (session_) WinHttpCloseHandle(session_);
  DeleteCriticalSection(&lock_);
}

void WinHttpNetwork::Release(void* request) {
  EnterCriticalSection(&lock_);
  if (current_ == request) {
    WinHttpCloseHandle(request);
    current_ = nullptr;
  }
  LeaveCriticalSection(&lock_);
}

void WinHttpNetwork::Abort() {
  EnterCriticalSection(&lock_);
  aborted_ = true;
  if (current_) WinHttpCloseHandle(current_);
  current_ = nullptr;
  LeaveCriticalSection(&lock_);
}

std::unique_ptr<update::Download> WinHttpNetwork::Open(const std::string& address,
                                                       std::string& error) {
  if (!session_) {
    error = "this computer offers no WinHTTP";
    return nullptr;
  }
  const std::wstring url = Wide(address);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) {
    error = ErrorText(GetLastError());
    return nullptr;
  }
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  HINTERNET connection = WinHttpConnect(session_, host.c_str(), parts.nPort, 0);
  if (!connection) {
    error = ErrorText(GetLastError());
    return nullptr;
  }
  HINTERNET request =
      WinHttpOpenRequest(connection, L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                         WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? WINHTTP_FLAG_SECURE : 0);
  if (!request) {
    error = ErrorText(GetLastError());
    WinHttpCloseHandle(connection);
    return nullptr;
  }
  EnterCriticalSection(&lock_);
  const bool aborted = aborted_;
  if (!aborted) current_ = request;
  LeaveCriticalSection(&lock_);
  auto fail = [&](const std::string& why) -> std::unique_ptr<update::Download> {
    error = why;
    Release(request);
    WinHttpCloseHandle(connection);
    return nullptr;
  };
  if (aborted) {
    WinHttpCloseHandle(request);
    WinHttpCloseHandle(connection);
    error = ErrorText(ERROR_WINHTTP_OPERATION_CANCELLED);
    return nullptr;
  }
  if (!automaticProxy_) ApplyUserProxy(session_, request, url);
  if (!WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0,
                          0, 0) ||
      !WinHttpReceiveResponse(request, nullptr))
    return fail(ErrorText(GetLastError()));
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
    return fail(ErrorText(GetLastError()));
  if (status != 200) {
    wchar_t text[128] = L"";
    DWORD textSize = sizeof text;
    WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_TEXT, WINHTTP_HEADER_NAME_BY_INDEX, text,
                        &textSize, WINHTTP_NO_HEADER_INDEX);
    std::string answer = "the server answered " + std::to_string(status);
    if (text[0]) answer += " " + Utf8(text);
    return fail(answer);
  }
  std::int64_t length = -1;
  wchar_t lengthText[32] = L"";
  DWORD lengthSize = sizeof lengthText;
  if (WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX,
                          lengthText, &lengthSize, WINHTTP_NO_HEADER_INDEX)) {
    wchar_t* end = nullptr;
    const long long n = std::wcstoll(lengthText, &end, 10);
    if (end != lengthText && *end == 0 && n >= 0) length = n;
  }
  return std::make_unique<WinHttpDownload>(*this, connection, request, length);
}

}  // namespace nyx::updater
