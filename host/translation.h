// The tool's texts in the user's language. Every message, question, help
// text and progress line of quorvex is written in English where it is used
// and goes through tr(); the translations are kept in po/ (po/ja.po), which
// msgfmt builds into message catalogs of the text domain "quorvex". On
// Linux the C library's gettext finds them by the locale (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG); under the C locale, or for a text without a
// translation, the English stays.
#pragma once
#include <initializer_list>
#include <string>

namespace host {

// Takes the user's language from the environment; before it, every text is
// English (as in the tests that run the commands inside their process).
void start_translation();

}  // namespace host

// The text in the user's language.
const char* tr(const char* english);
// The same with "{0}", "{1}", ... replaced by the values, wherever the
// translation puts them.
std::string tr(const char* english, std::initializer_list<std::string> values);
// A short text whose English alone would not tell the translator what it
// is: an answer to a question, a column's word.
const char* tr_context(const char* context, const char* english);
