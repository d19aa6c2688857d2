// The standard library's error paths of std::string and its kin, which the
// uninstaller reaches only through a bug. The library's own versions build
// its exception classes, which link a second, reference-counted string
// implementation with them: about 30 KB of a program that every setup
// carries. These throw std::bad_alloc instead, which every caller's
// catch-all takes the same way.
#include <new>

namespace std {

[[noreturn]] void __throw_bad_cast() { throw std::bad_alloc(); }
[[noreturn]] void __throw_bad_alloc() { throw std::bad_alloc(); }
[[noreturn]] void __throw_bad_typeid() { throw std::bad_alloc(); }
[[noreturn]] void __throw_bad_exception() { throw std::bad_alloc(); }
[[noreturn]] void __throw_bad_array_new_length() { throw std::bad_alloc(); }
[[noreturn]] void __throw_logic_error(const char*) { throw std::bad_alloc(); }
[[noreturn]] void __throw_range_error(const char*) { throw std::bad_alloc(); }
[[noreturn]] void __throw_domain_error(const char*) { throw std::bad_alloc(); }
[[noreturn]] void __throw_length_error(const char*) { throw std::bad_alloc(); }
[[noreturn]] void __throw_out_of_range(const char*) { throw std::bad_alloc(); }
[[noreturn]] void __throw_runtime_error(const char*) { throw std::bad_alloc(); }
[[noreturn]] void __throw_overflow_error(const char*) { throw std::bad_alloc(); }
[[noreturn]] void __throw_underflow_error(const char*) { throw std::bad_alloc(); }
[[noreturn]] void __throw_invalid_argument(const char*) { throw std::bad_alloc(); }
[[noreturn]] void __throw_out_of_range_fmt(const char*, ...) { throw std::bad_alloc(); }

}  // namespace std
