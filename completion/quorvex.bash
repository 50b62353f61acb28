# bash completion for quorvex: the commands, each command's options, the
# values of --level, --overwrite, --time-source and --format, files and
# folders where an option or operand names one (pack's @ARCHIVE too), and
# the entry names of the archive for a PATTERN (from `quorvex list --json`,
# when the archive needs no password).

# The names of ARCHIVE's entries, one a line: the "name" of every JSON line
# that has one, unescaped. Nothing when the archive cannot be listed without
# a question.
_quorvex_entry_names() {
  local line name
  while IFS= read -r line; do
    [[ $line =~ ^\{\"name\":\"(([^\"\\]|\\.)*)\" ]] || continue
    name=${BASH_REMATCH[1]}
    name=${name//\\\"/\"}
    name=${name//\\\\/\\}
    [[ $line == *'"type":"dir"'* ]] && name+=/
    printf '%s\n' "$name"
  done < <("$1" list --json -- "$2" </dev/null 2>/dev/null)
}

_quorvex() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local IFS=$'\n'
  COMPREPLY=()
  if ((COMP_CWORD == 1)); then
    COMPREPLY=($(compgen -W $'list\ntest\nextract\npack\nconvert\n--version\n--help' -- "$cur"))
    return
  fi
  local command=${COMP_WORDS[1]} options
  case $command in
    list) options=$'--password\n--password-file\n--json\n--exclude\n--help' ;;
    test) options=$'--password\n--password-file\n--quiet\n--exclude\n--help' ;;
    extract)
      options=$'--directory\n--password\n--password-file\n--overwrite\n--exclude\n--quiet\n--verbose\n--help'
      ;;
    pack)
      options=$'--output\n--directory\n--stub\n--comment\n--comment-file\n--launch\n--password\n--password-file'
      options+=$'\n--protection-byte\n--level\n--jobs\n--time-source\n--exclude\n--quiet\n--verbose\n--help'
      ;;
    convert) options=$'--format\n--password\n--password-file\n--help' ;;
    *) return ;;
  esac

  # --option=value is split at "=" by bash: the option stands two words back.
  if [[ $cur == = ]]; then
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    cur=
  elif [[ $prev == = ]]; then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  fi
  case $prev in
    --level) COMPREPLY=($(compgen -W $'fast\nnormal\nmax' -- "$cur")); return ;;
    --overwrite) COMPREPLY=($(compgen -W $'ask\nalways\nnever' -- "$cur")); return ;;
    --time-source) COMPREPLY=($(compgen -W $'mtime\nfixed=' -- "$cur")); compopt -o nospace; return ;;
    --format) COMPREPLY=($(compgen -W $'zip\ntar\ntar.gz\ntar.xz\ntar.zst\n7z' -- "$cur")); return ;;
    -o | --output | --stub | --comment-file | --password-file)
      compopt -o filenames
      COMPREPLY=($(compgen -f -- "$cur"))
      return
      ;;
    -d | --directory | -C)
      compopt -o filenames
      COMPREPLY=($(compgen -d -- "$cur"))
      return
      ;;
    -p | --password | --comment | --launch | --protection-byte | -j | --jobs | --exclude) return ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    return
  fi

  # The operands: pack takes PATHs (@ARCHIVE among them), convert ARCHIVE
  # and OUT; the other commands take ARCHIVE first, then PATTERNs. Words that are options, or values of options, are no
  # operands.
  local i word archive= operands=0 takes_value='^(-[pdoCj]|--(password|password-file|directory|overwrite|exclude|output|stub|comment|comment-file|launch|protection-byte|level|jobs|time-source|format))$'
  for ((i = 2; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [[ $word =~ $takes_value ]]; then
      ((i++))
      [[ ${COMP_WORDS[i]} == = ]] && ((i++))
    elif [[ $word != -* ]]; then
      ((operands++ == 0)) && archive=$word
    fi
  done
  if [[ $command == pack && $cur == @* ]]; then
    compopt -o filenames
    COMPREPLY=($(compgen -f -P @ -- "${cur#@}"))
    return
  fi
  if [[ $command == pack || $command == convert || $operands -eq 0 ]]; then
    compopt -o filenames
    COMPREPLY=($(compgen -f -- "$cur"))
    return
  fi
  archive=${archive/#\~/$HOME}
  [[ -f $archive ]] || return
  # Compared here rather than by compgen -W, which would expand a "$(...)"
  # in a name that the archive's maker chose.
  compopt -o filenames
  local name
  while IFS= read -r name; do
    [[ $name == "$cur"* ]] && COMPREPLY+=("$name")
  done < <(_quorvex_entry_names "${COMP_WORDS[0]}" "$archive")
}

complete -F _quorvex quorvex
