import * as RadixSwitch from '@radix-ui/react-switch';
import type { ComponentPropsWithoutRef } from 'react';

// The app's on/off switch. The thumb's edge is a shadow without blur: it sits in cards that repaint with
// every live reading, and a blurred shadow is dear to draw in software.
export function Switch({ className = '', ...props }: ComponentPropsWithoutRef<typeof RadixSwitch.Root>) {
  return (
    <RadixSwitch.Root
      className={`relative h-5 w-9 shrink-0 cursor-pointer rounded-full bg-foreground/20 transition-colors data-[state=checked]:bg-primary focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-primary disabled:cursor-not-allowed disabled:opacity-50 ${className}`}
      {...props}
    >
      <RadixSwitch.Thumb className="block size-4 translate-x-0.5 rounded-full bg-white shadow-[0_0_0_1px_rgb(0_0_0/0.08)] transition-transform data-[state=checked]:translate-x-[1.125rem]" />
    </RadixSwitch.Root>
  );
}
