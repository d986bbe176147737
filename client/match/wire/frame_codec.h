// The one codec of every room frame: it writes and reads any described struct field by
// field in the forms of wire_form.h. Reading never trusts a length: every read is
// checked against what is left, a failed read marks the reader bad (later reads give
// zeros), and the caller refuses a frame the reader did not take to its last byte.
// Everything here is inline templates, so each frame's encoder and decoder compile to
// the same straight sequence of reads and writes a hand-written one would be.
#pragma once

#include <boost/describe.hpp>
#include <boost/mp11.hpp>
#include <boost/pfr/core.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "match/wire/wire_form.h"

namespace rooms::wire {

template <class T>
using Members = boost::describe::describe_members<T, boost::describe::mod_public>;

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// A struct's description is its layout, so it must name every field (a field left out
// would silently never be sent), and only its last field may be optional.
template <class T>
constexpr bool CheckLayout() {
  constexpr std::size_t n = boost::mp11::mp_size<Members<T>>::value;
  if constexpr (std::is_aggregate_v<T>)
    static_assert(boost::pfr::tuple_size_v<T> == n,
                  "BOOST_DESCRIBE_STRUCT of a frame must list every field");
  std::size_t i = 0;
  bool optionalInside = false;
  boost::mp11::mp_for_each<Members<T>>([&](auto d) {
    using F = std::remove_cvref_t<decltype(std::declval<T&>().*d.pointer)>;
    if (IsOptional<F>::value && i + 1 != n) optionalInside = true;
    ++i;
  });
  return !optionalInside;
}

// Counts what a Writer would write, so a frame is allocated once at its exact size.
struct SizeCounter {
  std::size_t size = 0;
};

// Appends to Bytes, std::string or a SizeCounter. Writers cut rather than fail: the
// service never builds an over-long field, and a cut field still decodes.
template <class Out>
class Writer {
 public:
  explicit Writer(Out& out) : out_(out) {}

  void U8(std::uint8_t v) {
    if constexpr (std::is_same_v<Out, SizeCounter>) {
      ++out_.size;
    } else {
      out_.push_back(static_cast<typename Out::value_type>(v));
    }
  }
  void U16(std::uint16_t v) {
    U8(static_cast<std::uint8_t>(v & 0xFF));
    U8(static_cast<std::uint8_t>(v >> 8));
  }
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  // The first `n` bytes of a std::string or Bytes.
  template <class Range>
  void Raw(const Range& r, std::size_t n) {
    if constexpr (std::is_same_v<Out, SizeCounter>) {
      out_.size += n;
    } else {
      out_.insert(out_.end(), r.begin(), r.begin() + static_cast<std::ptrdiff_t>(n));
    }
  }

 private:
  Out& out_;
};

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}

  bool ok() const { return ok_; }
  bool AtEnd() const { return p_ == end_; }
  std::size_t Left() const { return static_cast<std::size_t>(end_ - p_); }
  void Fail() { ok_ = false; }

  std::uint8_t U8() {
    if (!Need(1)) return 0;
    return *p_++;
  }
  std::uint16_t U16() {
    if (!Need(2)) return 0;
    const auto v = static_cast<std::uint16_t>(p_[0] | (p_[1] << 8));
    p_ += 2;
    return v;
  }
  std::uint32_t U32() {
    if (!Need(4)) return 0;
    const std::uint32_t v =
        static_cast<std::uint32_t>(p_[0]) | (static_cast<std::uint32_t>(p_[1]) << 8) |
        (static_cast<std::uint32_t>(p_[2]) << 16) | (static_cast<std::uint32_t>(p_[3]) << 24);
    p_ += 4;
    return v;
  }
  // The next `n` bytes into a std::string or Bytes.
  template <class Range>
  void Take(std::size_t n, Range& out) {
    if (!Need(n)) return;
    out.assign(p_, p_ + n);
    p_ += n;
  }

 private:
  bool Need(std::size_t n) {
    if (!ok_ || Left() < n) {
      ok_ = false;
      return false;
    }
    return true;
  }

  const std::uint8_t* p_;
  const std::uint8_t* end_;
  bool ok_ = true;
};

template <class Out, class T>
void Put(Writer<Out>& w, const T& v);

template <class Out, class T, class Form>
void PutAs(Writer<Out>& w, const T& v, Form form) {
  if constexpr (std::is_same_v<Form, Long>) {
    const std::size_t n = v.size() < 0xFFFF ? v.size() : 0xFFFF;
    w.U16(static_cast<std::uint16_t>(n));
    w.Raw(v, n);
  } else if constexpr (std::is_same_v<Form, Sized32>) {
    w.U32(static_cast<std::uint32_t>(v.size()));
    w.Raw(v, v.size());
  } else if constexpr (std::is_same_v<Form, Count16>) {
    const std::size_t n = v.size() < 0xFFFF ? v.size() : 0xFFFF;
    w.U16(static_cast<std::uint16_t>(n));
    for (std::size_t i = 0; i < n; ++i) Put(w, v[i]);
  } else {
    static_assert(std::is_same_v<Form, Exactly> || std::is_same_v<Form, ByType>);
    (void)form;
    Put(w, v);
  }
}

template <class Out, class T>
void Put(Writer<Out>& w, const T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    w.U8(v ? 1 : 0);
  } else if constexpr (std::is_enum_v<T>) {
    Put(w, static_cast<std::underlying_type_t<T>>(v));
  } else if constexpr (std::is_same_v<T, std::uint8_t>) {
    w.U8(v);
  } else if constexpr (std::is_same_v<T, std::uint16_t>) {
    w.U16(v);
  } else if constexpr (std::is_same_v<T, std::uint32_t>) {
    w.U32(v);
  } else if constexpr (std::is_same_v<T, std::string>) {
    const std::size_t n = v.size() < 255 ? v.size() : 255;
    w.U8(static_cast<std::uint8_t>(n));
    w.Raw(v, n);
  } else if constexpr (IsOptional<T>::value) {
    if (v) Put(w, *v);
  } else if constexpr (IsVector<T>::value) {
    const std::size_t n = v.size() < 255 ? v.size() : 255;
    w.U8(static_cast<std::uint8_t>(n));
    for (std::size_t i = 0; i < n; ++i) Put(w, v[i]);
  } else {
    static_assert(boost::describe::has_describe_members<T>::value,
                  "a frame field needs a wire form: describe its struct");
    static_assert(CheckLayout<T>(), "only a frame's last field may be optional");
    boost::mp11::mp_for_each<Members<T>>(
        [&](auto d) { PutAs(w, v.*d.pointer, kForm<decltype(d)::pointer>); });
  }
}

template <class T>
void Get(Reader& r, T& v);

template <class T, class Form>
void GetAs(Reader& r, T& v, Form form) {
  if constexpr (std::is_same_v<Form, Long>) {
    const std::size_t n = r.U16();
    if (n > form.max) return r.Fail();
    r.Take(n, v);
  } else if constexpr (std::is_same_v<Form, Sized32>) {
    r.Take(r.U32(), v);
  } else if constexpr (std::is_same_v<Form, Count16>) {
    const std::size_t n = r.U16();
    v.clear();
    v.reserve(n < r.Left() ? n : r.Left());  // each element takes a byte at least
    for (std::size_t i = 0; i < n && r.ok(); ++i) Get(r, v.emplace_back());
  } else if constexpr (std::is_same_v<Form, Exactly>) {
    v = r.U8();
    if (v != form.value) r.Fail();
  } else {
    static_assert(std::is_same_v<Form, ByType>);
    Get(r, v);
  }
}

template <class T>
void Get(Reader& r, T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    const std::uint8_t b = r.U8();
    if (b > 1) r.Fail();
    v = b == 1;
  } else if constexpr (std::is_enum_v<T>) {
    std::underlying_type_t<T> raw{};
    Get(r, raw);
    v = static_cast<T>(raw);
    if constexpr (boost::describe::has_describe_enumerators<T>::value) {
      bool known = false;
      boost::mp11::mp_for_each<boost::describe::describe_enumerators<T>>(
          [&](auto e) { known = known || e.value == v; });
      if (!known) r.Fail();
    }
  } else if constexpr (std::is_same_v<T, std::uint8_t>) {
    v = r.U8();
  } else if constexpr (std::is_same_v<T, std::uint16_t>) {
    v = r.U16();
  } else if constexpr (std::is_same_v<T, std::uint32_t>) {
    v = r.U32();
  } else if constexpr (std::is_same_v<T, std::string>) {
    r.Take(r.U8(), v);
  } else if constexpr (IsOptional<T>::value) {
    v.reset();
    if (!r.AtEnd()) Get(r, v.emplace());
  } else if constexpr (IsVector<T>::value) {
    const std::size_t n = r.U8();
    if (n > kMaxCount<typename T::value_type>) return r.Fail();
    v.clear();
    v.reserve(n < r.Left() ? n : r.Left());
    for (std::size_t i = 0; i < n && r.ok(); ++i) Get(r, v.emplace_back());
  } else {
    static_assert(boost::describe::has_describe_members<T>::value,
                  "a frame field needs a wire form: describe its struct");
    static_assert(CheckLayout<T>(), "only a frame's last field may be optional");
    boost::mp11::mp_for_each<Members<T>>(
        [&](auto d) { GetAs(r, v.*d.pointer, kForm<decltype(d)::pointer>); });
  }
}

}  // namespace rooms::wire
