# Completes a command line at its end as bash does on a Tab, the way
# bash-completion's own tests drive a completion: the line split into
# COMP_WORDS at blanks and at the word breaks ":" and "=" (a run of them a
# word of its own), COMP_CWORD the last word, then the completion function
# called with the command, the word and the one before it. Prints COMPREPLY,
# one a line.
# Usage: bash complete_line.bash COMPLETION_FILE LINE
source /usr/share/bash-completion/bash_completion
source "$1"
COMP_LINE=$2
COMP_POINT=${#COMP_LINE}
COMP_WORDS=()
word=
kind=
for ((at = 0; at < ${#COMP_LINE}; at++)); do
    char=${COMP_LINE:at:1}
    case $char in
        ' ')
            [[ -n $word ]] && COMP_WORDS+=("$word")
            word= kind=
            ;;
        [:=])
            [[ $kind == text ]] && COMP_WORDS+=("$word") && word=
            word+=$char kind=break
            ;;
        *)
            [[ $kind == break ]] && COMP_WORDS+=("$word") && word=
            word+=$char kind=text
            ;;
    esac
done
COMP_WORDS+=("$word")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
function=$(complete -p tavrenk-cli | sed 's/.*-F \([^ ]*\) .*/\1/')
"$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}"
