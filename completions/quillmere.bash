# Bash completion for quillmere: its options, the tape types (the common T-
# and E- lengths), the speeds, the forms of --format and the files of
# --chapters, --known-from and --output. Installed as completions/quillmere, loaded on demand.
_quillmere() {
  local cword=$COMP_CWORD
  local cur=${COMP_WORDS[cword]} prev=${COMP_WORDS[cword - 1]}
  # Bash splits a word at "=" (it is in COMP_WORDBREAKS): --tape=T-6 comes as
  # the words --tape, = and T-6, and right after the "=" the word is "=" itself,
  # of which only what follows it is replaced.
  # (A short option takes no "=": -t=T-60 would give the tape "=T-60".)
  if [[ $cur == = && $prev == --* ]]; then
    cur=
  elif [[ $prev == = && $cword -ge 2 ]]; then
    prev=${COMP_WORDS[cword - 2]}
    [[ $prev == --* ]] || return
  fi
  local long='--help --version --tape --speed --hour --known --known-from --curve --then
    --format --output --step --capture-start --end --offset --duration --join-equal --at
    --chart --left --fit --calibrate --chapters --to-hour'
  local forms='text csv ffmetadata mkv vtt ogm'
  local tapes='T-60 T-120 T-160 T-180 T-210 E-180 E-240 E-300'
  local values=
  case $prev in
    -t | --tape) values=$tapes ;;
    -s | --speed) values='SP EP LP SLP' ;;
    --format) values=$forms ;;
    --chapters | --known-from | -o | --output) COMPREPLY=($(compgen -f -- "$cur")); return ;;
    # A number, a time, or READING=TIME and READING=SPEED, of the user's own.
    -H | --hour | --step | --capture-start | --end | --offset | --duration | --to-hour | -k | \
      --known | --then) return ;;
  esac
  # Where "=" is not a word break, the option and its value are one word,
  # all of which the completion replaces.
  local option=
  if [[ -z $values && $cur == --*=* ]]; then
    option=${cur%%=*}
    cur=${cur#*=}
    case $option in
      --tape) values=$tapes ;;
      --speed) values='SP EP LP SLP' ;;
      --format) values=$forms ;;
      --chapters | --known-from | --output) COMPREPLY=($(compgen -f -- "$cur")) ;;
      *) return ;;
    esac
  fi
  if [[ -n $values ]]; then
    COMPREPLY=($(compgen -W "$values" -- "$cur"))
  elif [[ -z $option && $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$long -h -t -s -H -k -o" -- "$cur"))
  fi
  [[ -z $option ]] || COMPREPLY=("${COMPREPLY[@]/#/$option=}")
}
complete -F _quillmere quillmere
