#include "core/curlloader.h"

#include "core/runtimelibrary.h"

#include <atomic>
#include <cstdarg>
#include <curl/curl.h>

namespace {

// Every libcurl function the downloads call, resolved once.
#define ZIRKO_LIBCURL_FUNCTIONS(F)                                                                           \
    F(curl_easy_cleanup)                                                                                     \
    F(curl_easy_getinfo)                                                                                     \
    F(curl_easy_init)                                                                                        \
    F(curl_easy_perform)                                                                                     \
    F(curl_easy_setopt)                                                                                      \
    F(curl_easy_strerror)                                                                                    \
    F(curl_global_init)                                                                                      \
    F(curl_multi_add_handle)                                                                                 \
    F(curl_multi_cleanup)                                                                                    \
    F(curl_multi_info_read)                                                                                  \
    F(curl_multi_init)                                                                                       \
    F(curl_multi_perform)                                                                                    \
    F(curl_multi_poll)                                                                                       \
    F(curl_multi_remove_handle)                                                                              \
    F(curl_multi_wakeup)                                                                                     \
    F(curl_slist_append)                                                                                     \
    F(curl_slist_free_all)

ZIRKO_RUNTIME_TABLE(Api, ZIRKO_LIBCURL_FUNCTIONS)

// libcurl's global set-up runs once, on the thread that loads it.
const Api &api()
{
    return RuntimeLibrary::loadOnce<Api>(ZIRKO_LIBCURL_SONAME, [](Api &table) {
        return table.curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    });
}

// The one argument of curl_easy_setopt, passed on as the type libcurl reads
// for the option: its number range tells the type.
enum class OptionArg { Long, Pointer, OffT };

OptionArg optionArg(CURLoption option)
{
    if (option < CURLOPTTYPE_OBJECTPOINT)
        return OptionArg::Long;
    if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB)
        return OptionArg::OffT;
    return OptionArg::Pointer;
}

std::atomic<int> refusedOption{0};

} // namespace

namespace LibCurl {

bool load()
{
    return api().ok;
}

void refuseOptionForTests(int option)
{
    refusedOption = option;
}

} // namespace LibCurl

// The stand-ins; load() has run curl_global_init. Without libcurl only the
// functions that make or free handles and lists, and the error text, are
// reached (every other call needs a handle, which then never exists); they
// answer "none".
extern "C" {

CURL *curl_easy_init(void)
{
    return LibCurl::load() ? api().curl_easy_init() : nullptr;
}

CURLM *curl_multi_init(void)
{
    return LibCurl::load() ? api().curl_multi_init() : nullptr;
}

curl_slist *curl_slist_append(curl_slist *list, const char *text)
{
    return LibCurl::load() ? api().curl_slist_append(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist *list)
{
    if (list)
        api().curl_slist_free_all(list);
}

const char *curl_easy_strerror(CURLcode code)
{
    return LibCurl::load() ? api().curl_easy_strerror(code) : "libcurl is not available";
}

// In parentheses: curl.h may define type-checking macros of these two names.
CURLcode(curl_easy_setopt)(CURL *curl, CURLoption option, ...)
{
    // Stands for an older libcurl that lacks the option (refuseOptionForTests).
    if (option == refusedOption.load(std::memory_order_relaxed))
        return CURLE_UNKNOWN_OPTION;
    va_list args;
    va_start(args, option);
    CURLcode result = CURLE_OK;
    switch (optionArg(option)) {
    case OptionArg::Long:
        result = api().curl_easy_setopt(curl, option, va_arg(args, long));
        break;
    case OptionArg::OffT:
        result = api().curl_easy_setopt(curl, option, va_arg(args, curl_off_t));
        break;
    case OptionArg::Pointer:
        result = api().curl_easy_setopt(curl, option, va_arg(args, void *));
        break;
    }
    va_end(args);
    return result;
}

// Every piece of information is answered through a pointer.
CURLcode(curl_easy_getinfo)(CURL *curl, CURLINFO info, ...)
{
    va_list args;
    va_start(args, info);
    void *out = va_arg(args, void *);
    va_end(args);
    return api().curl_easy_getinfo(curl, info, out);
}

CURLcode curl_easy_perform(CURL *curl)
{
    return api().curl_easy_perform(curl);
}

void curl_easy_cleanup(CURL *curl)
{
    api().curl_easy_cleanup(curl);
}

CURLMcode curl_multi_add_handle(CURLM *multi, CURL *easy)
{
    return api().curl_multi_add_handle(multi, easy);
}

CURLMcode curl_multi_remove_handle(CURLM *multi, CURL *easy)
{
    return api().curl_multi_remove_handle(multi, easy);
}

CURLMcode curl_multi_perform(CURLM *multi, int *running)
{
    return api().curl_multi_perform(multi, running);
}

CURLMsg *curl_multi_info_read(CURLM *multi, int *left)
{
    return api().curl_multi_info_read(multi, left);
}

CURLMcode curl_multi_poll(CURLM *multi, curl_waitfd extra[], unsigned extraCount, int timeoutMs, int *ret)
{
    return api().curl_multi_poll(multi, extra, extraCount, timeoutMs, ret);
}

CURLMcode curl_multi_wakeup(CURLM *multi)
{
    return api().curl_multi_wakeup(multi);
}

CURLMcode curl_multi_cleanup(CURLM *multi)
{
    return api().curl_multi_cleanup(multi);
}

} // extern "C"
