import { Check, RotateCcw } from 'lucide-react';
import { useCallback, useEffect, useMemo, useRef, useState, type PointerEvent } from 'react';

import { Button } from '../../../components/Button';
import { Dialog } from '../../../components/Dialog';
import { sameCurve, type NodeCount, type PresetId, type Smoothing } from '../../../lib/curves';
import {
  dragEnded,
  draggedPoints,
  dragStarted,
  nudged,
  openEditor,
  valueAtHeight,
  withAnchors,
  withFactor,
  withFocus,
  withNodeCount,
  withPreset,
  withSmoothing,
  type EditorState,
} from '../../../lib/curveEditor';
import type { ChannelInfo } from '../../../lib/pedal';
import { EditorControls } from './EditorControls';
import { EditorPlot, type LiveInput, type PlotHandle } from './EditorPlot';

// "{Channel} Interpolation Editor": shapes a copy of one channel's curve. "Apply to Config" hands the copy
// to the edited profile and closes; closing any other way drops it.
export function CurveEditor({
  channel,
  curve,
  live,
  onApply,
  onClose,
}: {
  channel: ChannelInfo;
  curve: readonly number[];
  live: LiveInput;
  onApply: (points: number[]) => void;
  onClose: () => void;
}) {
  // What React shows, and the editor as it is now: while a node is dragged the points run ahead of the
  // shown state, which takes them at most once per display frame, and the plot draws them at once.
  const [state, setState] = useState(() => openEditor(curve));
  const model = useRef(state);
  const plot = useRef<PlotHandle>(null);
  const drag = useRef<{ index: number; base: readonly number[] } | null>(null);
  const frame = useRef<number | null>(null);

  useEffect(
    () => () => {
      if (frame.current !== null) cancelAnimationFrame(frame.current);
    },
    [],
  );

  const latestPoints = useCallback(() => model.current.points, []);
  const change = useCallback((next: EditorState) => {
    model.current = next;
    setState(next);
  }, []);
  // Stable, so that the controls stay as they are while a drag re-renders the plot every frame.
  const controls = useMemo(
    () => ({
      onNodeCount: (count: NodeCount) => change(withNodeCount(model.current, count)),
      onSmoothing: (smoothing: Smoothing) => change(withSmoothing(model.current, smoothing)),
      onAnchors: (anchors: boolean) => change(withAnchors(model.current, anchors)),
      onPreset: (preset: PresetId) => change(withPreset(model.current, preset)),
      onFactor: (factor: number) => change(withFactor(model.current, factor)),
    }),
    [change],
  );

  const storeOncePerFrame = () => {
    if (frame.current !== null) return;
    frame.current = requestAnimationFrame(() => {
      frame.current = null;
      setState(model.current);
    });
  };

  const onNodePointerDown = (index: number, event: PointerEvent<SVGGElement>) => {
    if (event.button !== 0) return;
    const next = dragStarted(model.current, index);
    if (next.dragged === null) return;
    event.preventDefault();
    try {
      plot.current?.svg()?.setPointerCapture(event.pointerId);
    } catch {
      // A pointer that the page made up itself cannot be captured; the moves still reach the plot.
    }
    drag.current = { index, base: model.current.points };
    plot.current?.focusNode(index);
    change(next);
  };

  const onPointerMove = (event: PointerEvent<SVGSVGElement>) => {
    const dragging = drag.current;
    const svg = plot.current?.svg();
    if (!dragging || !svg) return;
    const box = svg.getBoundingClientRect();
    const points = draggedPoints(model.current, dragging.base, valueAtHeight(event.clientY - box.top, box.height));
    model.current = { ...model.current, points };
    plot.current?.draw(points, dragging.index);
    storeOncePerFrame();
  };

  const onPointerEnd = () => {
    if (!drag.current) return;
    drag.current = null;
    if (frame.current !== null) cancelAnimationFrame(frame.current);
    frame.current = null;
    change(dragEnded(model.current));
  };

  const edited = !sameCurve(state.points, state.opened);

  return (
    <Dialog
      open
      onOpenChange={(open) => !open && onClose()}
      title={`${channel.name} Interpolation Editor`}
      description="Drag a node, or choose a preset, to shape how pedal travel becomes output."
      testId="curve-editor"
      wide
      keepOnOutsideClick
      footer={
        <>
          {edited && (
            <Button variant="outline" data-testid="editor-revert" onClick={() => change({ ...model.current, points: [...state.opened], preset: 'custom' })}>
              <RotateCcw aria-hidden className="size-4" />
              Revert Edits
            </Button>
          )}
          <Button
            data-testid="editor-apply"
            onClick={() => {
              onApply([...model.current.points]);
              onClose();
            }}
          >
            <Check aria-hidden className="size-4" />
            Apply to Config
          </Button>
        </>
      }
    >
      <div className="grid gap-6 md:grid-cols-[minmax(0,1fr)_15rem]">
        <EditorPlot
          ref={plot}
          opened={state.opened}
          latestPoints={latestPoints}
          nodeCount={state.nodeCount}
          anchors={state.anchors}
          active={state.dragged ?? state.focused}
          live={live}
          onNodePointerDown={onNodePointerDown}
          onPointerMove={onPointerMove}
          onPointerEnd={onPointerEnd}
          onNodeKey={(index, direction) => change(nudged(model.current, index, direction))}
          onNodeFocus={(index) => {
            if (!drag.current) change(withFocus(model.current, index));
          }}
        />
        <EditorControls
          nodeCount={state.nodeCount}
          smoothing={state.smoothing}
          anchors={state.anchors}
          preset={state.preset}
          factor={state.factor}
          {...controls}
        />
      </div>
    </Dialog>
  );
}
