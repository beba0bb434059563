# Bash completion for quillmere: its options, the tape types, the speeds, the
# forms of --format, the label list of --chapters and the file of --output.
# Installed as completions/quillmere, loaded on demand.
_quillmere() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local long='--help --version --tape --speed --hour --format --output --step --capture-start
    --end --at --chart --left --fit --calibrate --chapters --to-hour'
  local forms='text csv ffmetadata mkv vtt'
  local values=
  case $prev in
    -t | --tape) values='T-60 T-120' ;;
    -s | --speed) values='SP EP LP SLP' ;;
    --format) values=$forms ;;
    --chapters | -o | --output) COMPREPLY=($(compgen -f -- "$cur")); return ;;
    -H | --hour | --step | --capture-start | --end | --to-hour) return ;;  # a number of the user's own
  esac
  if [[ -z $values && $cur == --*=* ]]; then
    local option=${cur%%=*}
    cur=${cur#*=}
    case $option in
      --tape) values='T-60 T-120' ;;
      --speed) values='SP EP LP SLP' ;;
      --format) values=$forms ;;
      *) return ;;
    esac
  fi
  if [[ -n $values ]]; then
    COMPREPLY=($(compgen -W "$values" -- "$cur"))
  elif [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$long -h -t -s -H -o" -- "$cur"))
  fi
}
complete -F _quillmere quillmere
