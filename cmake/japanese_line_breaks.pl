# Lets groff break lines of Japanese text: a zero-width break point (\:)
# after each Japanese character, except where the next character may not
# begin a line (closing punctuation, small kana, the long vowel mark) or the
# character itself may not end one (an opening bracket).
next if /^[.']/;
s/([\p{Han}\p{Hiragana}\p{Katakana}、。，．」』）・ー々！？])(?![\s、。，．」』）・ー…！？ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ])/$1\\:/g;
