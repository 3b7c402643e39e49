#!/usr/bin/env bash
# The bash completion of folion-tool, driven as bash drives it on Tab.
#   completion-test.sh COMPLETION_FILE TOOL_DIR
set -uo pipefail
completion=$(realpath "$1")
tool_dir=$(realpath "$2")
if [ ! -f /usr/share/bash-completion/bash_completion ]; then
  echo "bash-completion is not installed"; exit 77
fi
# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion
# shellcheck disable=SC1090
source "$completion"
PATH=$tool_dir:$PATH
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_STATE_HOME=$work/.state
mkdir "$work/files"
cd "$work/files" || exit 1
touch a.fld b.TSD c.txt notes.json
mkdir folder
# Two saves over one name keep the first as a version.
folion-tool new doc.fld && folion-tool new doc.fld || exit 1
version=$(folion-tool versions doc.fld | cut -f4)

failures=0
# The words bash offers for a line, sorted, on one line.
offered() {
  COMP_LINE=$1
  COMP_POINT=${#COMP_LINE}
  read -ra COMP_WORDS <<<"$COMP_LINE"
  [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _folion_tool folion-tool "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' ' -
}
check() {
  local got
  got=$(offered "$1")
  if [ "$got" != "$2" ]; then
    echo "\"$1\": offered \"$got\", expected \"$2\""
    failures=$((failures + 1))
  fi
}
includes() {
  local got word
  got=" $(offered "$1") "
  for word in $2; do
    if [[ $got != *" $word "* ]]; then
      echo "\"$1\": \"$word\" not offered (offered:$got)"
      failures=$((failures + 1))
    fi
  done
}

includes "folion-tool " "new convert dump import export versions restore find merge diff"
check "folion-tool co" "convert"
includes "folion-tool --" "--help --version --format --group --page --case --diacritics --"
check "folion-tool find --c" "--case"
# An option's value in the usage is no option.
includes "folion-tool -" "-o -h -v"
check "folion-tool V" ""
# Documents by their extension, in any case, and folders to walk into.
check "folion-tool dump " "a.fld b.TSD doc.fld folder"
check "folion-tool convert a.fld " "a.fld b.TSD doc.fld folder"
check "folion-tool --case find " "a.fld b.TSD doc.fld folder"
# import reads JSON, standard input, or other programs' files.
check "folion-tool import " "- c.txt folder notes.json"
check "folion-tool import notes.json " "a.fld b.TSD doc.fld folder"
# export writes the formats it knows, after the document it reads.
check "folion-tool export a.fld " "c.txt folder"
check "folion-tool export --format " "html md opml pdf txt"
# restore offers the document's kept versions.
check "folion-tool restore doc.fld " "$version"
# The pattern of find is the user's.
check "folion-tool find a.fld " ""

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "ok: folion-tool completion"
