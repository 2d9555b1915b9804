# Stands in for the build script: steps, progress and plain lines, a pause until the test
# creates "go" beside it, then the ending named in "ending" (an exit code, or "signal").
folder=$(dirname "$0")
echo "Build started with $1 $2"
echo "STEP Recompiling"
echo "PROGRESS 30"
while [ ! -e "$folder/go" ]; do sleep 0.02; done
echo "STEP Compiling"
printf 'PROGRESS 100\r\n'
echo "error: the last plain line" >&2
echo "PROGRESS 100"
ending=$(cat "$folder/ending" 2>/dev/null || echo 0)
if [ "$ending" = signal ]; then
  kill -KILL $$
fi
exit "$ending"
