# Bash completion for quillmere: its options, the tape types, the speeds and
# the forms of --format. Installed as completions/quillmere, loaded on demand.
_quillmere() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local long='--help --version --tape --speed --hour --format --step --at --chart --left --fit'
  local values=
  case $prev in
    -t | --tape) values='T-60 T-120' ;;
    -s | --speed) values='SP EP LP SLP' ;;
    --format) values='text csv' ;;
    -H | --hour | --step) return ;;  # a number of the user's own
  esac
  if [[ -z $values && $cur == --*=* ]]; then
    local option=${cur%%=*}
    cur=${cur#*=}
    case $option in
      --tape) values='T-60 T-120' ;;
      --speed) values='SP EP LP SLP' ;;
      --format) values='text csv' ;;
      *) return ;;
    esac
  fi
  if [[ -n $values ]]; then
    COMPREPLY=($(compgen -W "$values" -- "$cur"))
  elif [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$long -h -t -s -H" -- "$cur"))
  fi
}
complete -F _quillmere quillmere
