// Operations on the host's text values: GBK byte strings, positions 1-based, absent = "".
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace kq {

using TextList = std::vector<std::string>;

// The text a host pointer names; a null pointer is the empty text.
std::string_view text_or_empty(const char* text) noexcept;

// The texts one after the other, made in one allocation of their summed length.
std::string join(std::initializer_list<std::string_view> parts);

// Byte-for-byte equality; an absent text equals the empty text.
bool text_equal(std::string_view a, std::string_view b) noexcept;

// Number of bytes before the terminating zero.
int32_t text_length(std::string_view text) noexcept;

// 1-based position of the first occurrence of `needle` that starts on a GBK character boundary,
// or -1. Finding the empty text gives -1.
int32_t find_text(std::string_view haystack, std::string_view needle) noexcept;

// The pieces between the separators, scanning GBK characters; empty pieces are dropped.
TextList split_text(std::string_view text, std::string_view separator);

// The pieces of split_text one by one, as views of `text`, until `visit` answers false.
void for_each_piece(std::string_view text, std::string_view separator,
                    const std::function<bool(std::string_view)>& visit);

// Every occurrence of `from` (on character boundaries, left to right, not overlapping) replaced.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

// The last `count` bytes; the whole text when count reaches its length, "" for count <= 0.
std::string right_part(std::string_view text, int32_t count);

// A copy of the bytes at `address` up to the first zero byte.
std::string text_at_address(std::intptr_t address);

// Byte length of the GBK character that starts at `text[index]`: 2 for a lead byte with a
// trail byte after it, else 1.
std::size_t gbk_char_length(std::string_view text, std::size_t index) noexcept;

}  // namespace kq
