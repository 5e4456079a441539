import { Check, RotateCcw } from 'lucide-react';
import { useEffect, useRef, useState, type PointerEvent } from 'react';

import { Button } from '../../../components/Button';
import { Dialog } from '../../../components/Dialog';
import { sameCurve } from '../../../lib/curves';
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
  const [state, setState] = useState(() => openEditor(curve));
  const stateRef = useRef(state);
  stateRef.current = state;
  // The newest working points. While dragging they run ahead of the state, which takes them at most once
  // per display frame; the plot draws them at once.
  const latest = useRef<readonly number[]>(state.points);
  const plot = useRef<PlotHandle>(null);
  const drag = useRef<{ index: number; base: readonly number[] } | null>(null);
  const frame = useRef<number | null>(null);

  useEffect(
    () => () => {
      if (frame.current !== null) cancelAnimationFrame(frame.current);
    },
    [],
  );

  const current = (): EditorState => ({ ...stateRef.current, points: latest.current });
  const change = (next: EditorState) => {
    latest.current = next.points;
    stateRef.current = next;
    setState(next);
  };

  const storeOncePerFrame = () => {
    if (frame.current !== null) return;
    frame.current = requestAnimationFrame(() => {
      frame.current = null;
      setState((state) => ({ ...state, points: latest.current }));
    });
  };

  const onNodePointerDown = (index: number, event: PointerEvent<SVGGElement>) => {
    if (event.button !== 0) return;
    const next = dragStarted(current(), index);
    if (next.dragged === null) return;
    event.preventDefault();
    try {
      plot.current?.svg()?.setPointerCapture(event.pointerId);
    } catch {
      // A pointer that the page made up itself cannot be captured; the moves still reach the plot.
    }
    drag.current = { index, base: latest.current };
    plot.current?.focusNode(index);
    change(next);
  };

  const onPointerMove = (event: PointerEvent<SVGSVGElement>) => {
    const dragging = drag.current;
    const svg = plot.current?.svg();
    if (!dragging || !svg) return;
    const box = svg.getBoundingClientRect();
    const points = draggedPoints({ ...stateRef.current, dragged: dragging.index }, dragging.base, valueAtHeight(event.clientY - box.top, box.height));
    latest.current = points;
    plot.current?.draw(points, dragging.index);
    storeOncePerFrame();
  };

  const onPointerEnd = () => {
    if (!drag.current) return;
    drag.current = null;
    if (frame.current !== null) cancelAnimationFrame(frame.current);
    frame.current = null;
    change(dragEnded(current()));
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
            <Button variant="outline" data-testid="editor-revert" onClick={() => change({ ...current(), points: [...state.opened], preset: 'custom' })}>
              <RotateCcw aria-hidden className="size-4" />
              Revert Edits
            </Button>
          )}
          <Button
            data-testid="editor-apply"
            onClick={() => {
              onApply([...latest.current]);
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
          latest={latest}
          nodeCount={state.nodeCount}
          anchors={state.anchors}
          active={state.dragged ?? state.focused}
          live={live}
          onNodePointerDown={onNodePointerDown}
          onPointerMove={onPointerMove}
          onPointerEnd={onPointerEnd}
          onNodeKey={(index, direction) => change(nudged(current(), index, direction))}
          onNodeFocus={(index) => {
            if (!drag.current) change(withFocus(current(), index));
          }}
        />
        <EditorControls
          state={state}
          onNodeCount={(count) => change(withNodeCount(current(), count))}
          onSmoothing={(smoothing) => change(withSmoothing(current(), smoothing))}
          onAnchors={(anchors) => change(withAnchors(current(), anchors))}
          onPreset={(preset) => change(withPreset(current(), preset))}
          onFactor={(factor) => change(withFactor(current(), factor))}
        />
      </div>
    </Dialog>
  );
}
