# Fish completion for quillmere: its options, the tape types (the common T-
# and E- lengths), the speeds, the forms of --format and the files of
# --chapters, --known-from and --output.
complete -c quillmere -f
complete -c quillmere -s h -l help -d 'Print the usage and exit'
complete -c quillmere -l version -d 'Print the version and exit'
complete -c quillmere -s t -l tape -x -a 'T-60 T-120 T-160 T-180 T-210 E-180 E-240 E-300' -d 'The cassette'
complete -c quillmere -s s -l speed -x -a 'SP EP LP SLP' -d 'The recording speed'
complete -c quillmere -s H -l hour -x -d "Your recorder's reading after one hour"
complete -c quillmere -s k -l known -x -d 'A time you know at a reading: READING=TIME'
complete -c quillmere -l known-from -r -F -d 'Known points from a file, reading,time a line'
complete -c quillmere -l curve -d 'Fit T-60 or T-120 by a curve, not the one-hour reading'
complete -c quillmere -l then -x -d 'After a reading, another speed: READING=SPEED'
complete -c quillmere -l format -x -a 'text csv ffmetadata mkv vtt ogm' -d 'The form of the answers'
complete -c quillmere -s o -l output -r -F -d 'The answers into a file, replaced only once whole'
complete -c quillmere -l step -x -d "Minutes between the chart's lines"
complete -c quillmere -l at -d 'The first reading with that many minutes before it'
complete -c quillmere -l chart -d 'A chart of the tape'
complete -c quillmere -l left -d 'The minutes of tape left after each reading'
complete -c quillmere -l fit -d 'Whether a recording fits'
complete -c quillmere -l calibrate -d 'The one-hour reading that fits times you know'
complete -c quillmere -l chapters -r -F -d 'A chapter file from a label list'
complete -c quillmere -l capture-start -x -d 'The reading where the capture began'
complete -c quillmere -l end -x -d 'The reading where the last chapter ends'
complete -c quillmere -l offset -x -d 'How much earlier the capture began (- for later)'
complete -c quillmere -l duration -x -d "The capture's length, where the last chapter ends"
complete -c quillmere -l join-equal -d 'Labels of one time make one chapter'
complete -c quillmere -l to-hour -x -d 'Readings on a recorder of another one-hour reading'
